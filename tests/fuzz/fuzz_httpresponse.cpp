// Service answers of any shape through the envelope parser and the typed
// decoders of the interceptors.

#include "config/Configurations.h"
#include "orm/http/HttpHelper.h"

#include <cstddef>
#include <cstdint>

// The low bit of the first byte picks the language and the remaining bytes form the body. The same
// body then goes through the envelope parser, the single-object decoder and the array decoder. The
// message mapper turns a code into its decimal text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Configurations::instance().language = (data[0] & 1) ? QStringLiteral("en") : QStringLiteral("zh");
    const QByteArray body(reinterpret_cast<const char*>(data + 1), int(size - 1));

    HttpRequest::DefaultHttpInterceptor interceptor;
    interceptor.messageMapper = [](int code) { return QString::number(code); };
    HttpHelper::parseResponse(&interceptor, body);
    UserVO user;
    HttpHelper::parseData(&interceptor, body, user);
    QVector<AudioRecordVO> records;
    HttpHelper::parseArray(&interceptor, body, records);
    AudioRecordVO::fillDisplayFields(records);
    return 0;
}
