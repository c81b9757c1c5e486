/*
 * Reads and writes QString members directly. Unlike the integer fields, these setters do not go
 * through storeNotifying and emit no dataChanged. Also checks whether a member holds a dotted IPv4
 * address.
 */
#include "orm/Meta_Field_QString.h"

void Meta_Field_QString::setFromString(void* data, const QString& text)
{
    member.of(data) = text;
}

void Meta_Field_QString::setFromVariant(void* data, const QVariant& value)
{
    member.of(data) = value.toString();
}

void Meta_Field_QString::setFromJson(void* data, const QJsonValue& value)
{
    // A JSON value that is not a string gives an empty text, which counts as null.
    member.of(data) = value.toString();
}

bool Meta_Field_QString::validate(const QString&) const
{
    return true;
}

bool Meta_Field_QString::isNull(const void* data) const
{
    return member.of(data).isEmpty();
}

bool Meta_Field_QString::isIpAddress(const void* data) const
{
    const QByteArray raw = member.of(data).toLocal8Bit();
    int begin = 0;
    int end = raw.size();
    // Only spaces are trimmed; a tab or other blank fails the character check below.
    while (begin < end && raw.at(begin) == ' ')
        ++begin;
    while (end > begin && raw.at(end - 1) == ' ')
        --end;
    const int length = end - begin;
    // After trimming, empty text and text of 100 characters or more are rejected outright.
    if (length == 0 || length >= 100)
        return false;

    int points = 0;
    int digits = 0;
    int number = 0;
    char firstDigit = 0;
    // A part is valid when it has digits, is at most 255 and has no leading zero: "01" fails and
    // "0" passes.
    auto numberIsValid = [&] { return digits > 0 && number <= 255 && !(number > 0 && firstDigit == '0'); };
    for (int i = begin; i < end; ++i) {
        const char c = raw.at(i);
        if (c == '.') {
            if (!numberIsValid())
                return false;
            ++points;
            digits = 0;
            number = 0;
        } else if (c >= '0' && c <= '9') {
            if (digits == 0)
                firstDigit = c;
            ++digits;
            // Capped: anything above 255 is rejected anyway.
            number = qMin(number * 10 + (c - '0'), 1000);
        } else {
            return false;
        }
    }
    return numberIsValid() && points == 3;
}
