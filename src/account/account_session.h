#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/cancel_token.h"
#include "core/main_loop.h"
#include "core/notifier.h"

namespace tandrel {

class CloudApiClient;
class SecretStore;

// Whether this computer is signed in to the cloud account. The flag is the
// last one known: it stays during a reload and after a failed one.
struct AccountSessionState {
  // The stored token is being read.
  bool loading = true;
  // None until the first read completed.
  std::optional<bool> signedIn;
  // The failure of the last read.
  std::exception_ptr error;
  bool operator==(const AccountSessionState&) const = default;
};

// The signed-in flag watchers follow; none (still loading the first time)
// counts as signed out.
inline std::optional<bool> selectSignedIn(const AccountSessionState& state) {
  return state.signedIn;
}

// The account session: signed in exactly when the secret store holds the app
// token; the token itself is never kept here. Operations run the client on a
// worker and report on the main loop; a failure leaves the state as it was
// and reaches `done`. Main thread only.
class AccountSession : public Notifier<AccountSessionState> {
 public:
  using Done = std::function<void(const Result<void>&)>;

  // Starts reading the stored token.
  AccountSession(std::shared_ptr<const CloudApiClient> client,
                 std::shared_ptr<SecretStore> secrets);

  // Reads the stored token again.
  void reload(Done done = {});
  void signInWithBrowser(const CancelToken& cancel, Done done);
  void signInWithPassword(std::string email, std::string password, Done done);
  // Never fails because of the network; ends signed out for this run also
  // when the keyring refused to delete the token (that failure still
  // reaches `done`).
  void signOut(Done done);

 private:
  void signIn(std::function<void()> work, Done done);

  std::shared_ptr<const CloudApiClient> client_;
  std::shared_ptr<SecretStore> secrets_;
  // Completions do nothing once the session is gone.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace tandrel
