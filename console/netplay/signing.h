// Ed25519 signatures (libsodium) for what a host publishes to its match's
// spectators: only the holder of the secret key, made afresh for each match,
// can write what they play, and anyone given the public key can check it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console::net::signing {

inline constexpr std::size_t public_key_bytes = 32;
inline constexpr std::size_t signature_bytes = 64;
using PublicKey = std::array<std::uint8_t, public_key_bytes>;

class Signer {
 public:
  // A new key pair, from the system's random source.
  Signer();
  ~Signer();
  Signer(const Signer&) = delete;
  Signer& operator=(const Signer&) = delete;
  const PublicKey& public_key() const { return public_; }
  // The signature of `message`: signature_bytes raw bytes.
  std::string sign(std::string_view message) const;

 private:
  PublicKey public_{};
  std::array<std::uint8_t, 64> secret_{};
};

// Whether `signature` (signature_bytes raw bytes) is `key`'s of `message`.
bool verify(std::string_view message, std::string_view signature, const PublicKey& key);

// Lower-case hexadecimal, as the messages carry keys and signatures.
std::string to_hex(std::string_view bytes);
std::optional<std::string> from_hex(std::string_view text);
std::optional<PublicKey> read_key(std::string_view hex);
inline std::string show_key(const PublicKey& key) {
  return to_hex({reinterpret_cast<const char*>(key.data()), key.size()});
}

}  // namespace console::net::signing
