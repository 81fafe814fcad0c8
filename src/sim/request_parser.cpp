/*
 * Matches requests byte by byte; in 0x0F 0x0F 0x01 the second 0x0F still counts.
 */
#include "sim/request_parser.h"

namespace vzr::sim {

bool RequestParser::push(std::uint8_t byte) {
  if (haveCode_ && byte == kRequestArgument) {
    haveCode_ = false;
    return true;
  }
  haveCode_ = byte == kRequestCode;
  return false;
}

}  // namespace vzr::sim
