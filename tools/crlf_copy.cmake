# Copies a text file with CRLF line ends, as Windows editors expect:
#   cmake -DINPUT=... -DOUTPUT=... -P tools/crlf_copy.cmake
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
