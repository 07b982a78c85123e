#include "jar32/crypto.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <sodium.h>

#include "jar32/internal.h"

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

// What one derivation needs and gives, shared with the thread that runs it: a run that is stopped
// by a signal leaves it to finish on its own.
struct Derivation {
    ~Derivation() { sodium_memzero(password.data(), password.size()); }
    format::Header header;
    std::string password;
    Key key;
    bool done = false;
    bool failed = false;
    std::mutex mutex;
    std::condition_variable finished;
};

std::function<void()> beforeDerivation;

Key Derive(const format::Header& header, const std::string& password)
{
    Init();
    static_assert(crypto_pwhash_OPSLIMIT_MODERATE <= format::kMaxKdfOps &&
                      crypto_pwhash_MEMLIMIT_MODERATE / 1024 <= format::kMaxKdfMemKiB,
                  "readers must take the limits jar32 writes");
    auto job = std::make_shared<Derivation>();
    job->header = header;
    job->password = password;
    // Argon2 cannot be stopped part-way; it runs on its own thread so that Ctrl-C or SIGTERM ends
    // the wait for it at once instead of after its seconds of work.
    std::thread([job, hook = beforeDerivation] {
        if (hook)
            hook();
        const bool failed = crypto_pwhash(job->key.bytes.data(), job->key.bytes.size(), job->password.data(),
                                          job->password.size(), job->header.salt.data(), job->header.kdfOps,
                                          static_cast<std::size_t>(job->header.kdfMemKiB) * 1024,
                                          crypto_pwhash_ALG_ARGON2ID13) != 0;
        std::lock_guard<std::mutex> lock(job->mutex);
        job->failed = failed;
        job->done = true;
        job->finished.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(job->mutex);
    while (!job->finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return job->done; })) {
        lock.unlock();
        CheckSignals();
        lock.lock();
    }
    if (job->failed)
        throw std::bad_alloc();
    return job->key;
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

void SetBeforeDerivationForTesting(std::function<void()> hook)
{
    beforeDerivation = std::move(hook);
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
