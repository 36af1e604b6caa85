#pragma once
// Stored-value cipher: AES-128 (FIPS-197) in ECB mode over zero-padded text, written as
// lower-case hexadecimal. Used for the enciphered identity values of the settings file and the
// device-identity log lines. Pure functions; callable from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace corekit {

// Enciphers the bytes of plain under a 16-byte key. The bytes are padded with zero bytes to a
// multiple of 16 (an empty text gives an empty result). Throws std::invalid_argument when the
// key is not 16 bytes long.
std::string aesEncryptHex(std::string_view plain, std::string_view key);

// Deciphers hexadecimal text made by aesEncryptHex; the result keeps the zero padding. Throws
// std::invalid_argument for text of odd length ("Hex string length must be even.") or a pair
// that does not begin with a hexadecimal digit, std::length_error when the byte count is not a
// multiple of 16, and std::invalid_argument when the key is not 16 bytes long.
std::string aesDecryptHex(std::string_view hex, std::string_view key);

// Empties out, then appends one byte per pair of hexadecimal characters (errors as above).
void hexToBytes(std::string_view hex, std::vector<unsigned char> &out);

} // namespace corekit
