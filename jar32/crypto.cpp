/*
 * Makes a key from a password and uses it to seal and open data. Protect prepares a new header and
 * stores a sealed empty message in it as the verifier; Unlock derives the key again from the
 * stored salt and limits and opens that verifier, so a wrong password shows before any block is
 * read.
 */
#include "jar32/crypto.h"

#include <sodium.h>

namespace jar32::crypto {

namespace {

// These apply to new headers only; Unlock uses the limits stored in the archive.
std::uint32_t kdfOps = crypto_pwhash_OPSLIMIT_MODERATE;
std::uint32_t kdfMemKiB = crypto_pwhash_MEMLIMIT_MODERATE / 1024;

void Init()
{
    // The static runs sodium_init once, even with several threads; a result of 1 means it was
    // already initialised.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("the cryptography library cannot start");
}

Key Derive(const format::Header& header, const std::string& password)
{
    Init();
    Key key;
    // The usual cause of failure is that the memory asked for cannot be had, hence bad_alloc.
    if (crypto_pwhash(key.bytes.data(), key.bytes.size(), password.data(), password.size(),
                      header.salt.data(), header.kdfOps, static_cast<std::size_t>(header.kdfMemKiB) * 1024,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::bad_alloc();
    return key;
}

} // namespace

Key::~Key()
{
    // Unlike a plain memset on a dying object, this call is not optimised away.
    sodium_memzero(bytes.data(), bytes.size());
}

void RandomBytes(void* out, std::size_t size)
{
    Init();
    randombytes_buf(out, size);
}

void SetKdfLimitsForTesting(std::uint32_t ops, std::uint32_t memKiB)
{
    kdfOps = ops;
    kdfMemKiB = memKiB;
}

void Protect(format::Header& header, const std::string& password, Key& key)
{
    Init();
    header.flags |= format::kProtected;
    // Limits and salt must be in place before Derive reads them.
    header.kdfOps = kdfOps;
    header.kdfMemKiB = kdfMemKiB;
    RandomBytes(header.salt.data(), header.salt.size());
    key = Derive(header, password);
    format::Bytes sealed = Seal(key, nullptr, 0, format::VerifierData(header));
    std::copy(sealed.begin(), sealed.end(), header.verifier.begin());
}

Key Unlock(const format::Header& header, const std::string& password)
{
    Key key = Derive(header, password);
    // The empty result is dropped; what counts is that Open throws on a wrong key.
    Open(key, header.verifier.data(), header.verifier.size(), format::VerifierData(header));
    return key;
}

format::Bytes Seal(const Key& key, const std::uint8_t* plain, std::size_t size, const format::Bytes& ad)
{
    Init();
    format::Bytes out(format::kNonceSize + size + format::kTagSize);
    // A fresh nonce for each call, stored in front, since one must not repeat under the same key.
    randombytes_buf(out.data(), format::kNonceSize);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + format::kNonceSize, &written, plain, size,
                                               ad.data(), ad.size(), nullptr, out.data(), key.bytes.data());
    out.resize(format::kNonceSize + written);
    return out;
}

format::Bytes Open(const Key& key, const std::uint8_t* sealed, std::size_t size, const format::Bytes& ad)
{
    Init();
    // Without this check the unsigned subtraction below would wrap to a huge size.
    if (size < format::kNonceSize + format::kTagSize)
        throw WrongKey("sealed data is truncated");
    format::Bytes out(size - format::kNonceSize - format::kTagSize);
    unsigned long long written = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), &written, nullptr, sealed + format::kNonceSize,
                                                   size - format::kNonceSize, ad.data(), ad.size(), sealed,
                                                   key.bytes.data()) != 0)
        throw WrongKey("the password is wrong or the archive was changed");
    out.resize(written);
    return out;
}

} // namespace jar32::crypto
