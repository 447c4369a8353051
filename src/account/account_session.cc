/*
 * Keeps the signed-in state of the cloud account, derived from whether the secret store holds a
 * token. Each operation runs its blocking part through runInBackground and then updates the state
 * and calls done. The background work captures the client or the store, not this; the completions
 * use this only after checking alive_. Once the session is gone, they return without calling done.
 */
#include "account/account_session.h"

#include "account/cloud_api_client.h"
#include "core/secret_store.h"

namespace tandrel {
namespace {

void report(const AccountSession::Done& done, const Result<void>& result) {
  if (done) done(result);
}

}  // namespace

AccountSession::AccountSession(std::shared_ptr<const CloudApiClient> client,
                               std::shared_ptr<SecretStore> secrets)
    : client_(std::move(client)), secrets_(std::move(secrets)) {
  // Starts the first read at once, so a new session is loading until the store has answered.
  reload();
}

void AccountSession::reload(Done done) {
  // The earlier signedIn is kept while loading, so a reload does not look like a sign-out.
  setState({.loading = true, .signedIn = state().signedIn, .error = nullptr});
  runInBackground(
      [secrets = secrets_] { return secrets->read(kCloudAppTokenSecret).has_value(); },
      [this, alive = std::weak_ptr<char>(alive_), done = std::move(done)](Result<bool> result) {
        if (!alive.lock()) return;
        if (result.ok()) {
          setState({.loading = false, .signedIn = result.value(), .error = nullptr});
          report(done, Result<void>::success());
        } else {
          // A failed read says nothing about the token, so the last known answer stays and the
          // error is put beside it.
          setState({.loading = false, .signedIn = state().signedIn, .error = result.error()});
          report(done, Result<void>::failure(result.error()));
        }
      });
}

// Shared by both ways to sign in. A failure leaves the state as it was and reaches the caller only
// through done; success sets signedIn without reading the store again.
void AccountSession::signIn(std::function<void()> work, Done done) {
  runInBackground(std::move(work), [this, alive = std::weak_ptr<char>(alive_),
                                    done = std::move(done)](const Result<void>& result) {
    if (!alive.lock()) return;
    if (result.ok()) setState({.loading = false, .signedIn = true, .error = nullptr});
    report(done, result);
  });
}

void AccountSession::signInWithBrowser(const CancelToken& cancel, Done done) {
  signIn([client = client_, cancel] { client->signInWithBrowser(cancel); }, std::move(done));
}

void AccountSession::signInWithPassword(std::string email, std::string password, Done done) {
  signIn([client = client_, email = std::move(email),
          password = std::move(password)] { client->signInWithPassword(email, password); },
         std::move(done));
}

// done is called only after the reload and gets the outcome of the sign-out, not that of the
// reload, whose error is in the state.
void AccountSession::signOut(Done done) {
  runInBackground([client = client_] { client->signOut(); },
                  [this, alive = std::weak_ptr<char>(alive_),
                   done = std::move(done)](const Result<void>& outcome) {
                    if (!alive.lock()) return;
                    // The state follows the store whatever the outcome: a
                    // token the keyring kept is gone for this run.
                    reload([done, outcome](const Result<void>&) { report(done, outcome); });
                  });
}

}  // namespace tandrel
