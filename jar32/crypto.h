// Keys from passwords and sealing with libsodium: Argon2id for the key, XChaCha20-Poly1305 for the
// data. The key is wiped from memory when it goes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "jar32/format.h"

namespace jar32::crypto {

// The password did not open what it should (or the sealed data was changed).
class WrongKey : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Key {
public:
    Key() = default;
    Key(const Key&) = default;
    Key& operator=(const Key&) = default;
    ~Key();
    std::array<std::uint8_t, 32> bytes{};
};

// Fills salt, id-independent KDF limits and verifier of a new protected header (id must be set).
void Protect(format::Header& header, const std::string& password, Key& key);
// Derives the key for an existing protected header and proves it right; throws WrongKey. Both
// derivations end early, with CheckSignals' Failure, when a signal asks the program to stop.
Key Unlock(const format::Header& header, const std::string& password);

// nonce || cipher text || tag
format::Bytes Seal(const Key& key, const std::uint8_t* plain, std::size_t size, const format::Bytes& ad);
// Throws WrongKey when the tag does not verify.
format::Bytes Open(const Key& key, const std::uint8_t* sealed, std::size_t size, const format::Bytes& ad);

void RandomBytes(void* out, std::size_t size);

// Tests derive keys with small limits so that they stay quick; the program never calls this.
void SetKdfLimitsForTesting(std::uint32_t ops, std::uint32_t memKiB);
// Tests run hook on the deriving thread before each derivation (to hold one back); empty: none.
void SetBeforeDerivationForTesting(std::function<void()> hook);

} // namespace jar32::crypto
