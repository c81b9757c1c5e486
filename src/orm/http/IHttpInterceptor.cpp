/*
 * Gives the interface's virtual destructor its single out-of-line definition.
 */
#include "orm/http/IHttpInterceptor.h"

namespace HttpRequest {

IHttpInterceptor::~IHttpInterceptor() = default;

} // namespace HttpRequest
