// The lobby window's registration and e-mail confirmation against the scripted lobby server:
// the registration waits for the greeting and its acceptance logs in; a refusal that asks for
// an e-mail address queues the "Email required" notification; the agreement lines are logged
// and the confirmation code goes out, logged masked; a refusal is logged with its reason.
#include <string>
#include <vector>

#include "lobbywindow_fixture.h"
#include "spring/lobbyprotocol.h"

namespace {

class wire_register : public lobbywin_test::LobbyWindowTest
{
};

} // namespace

// Init alone opens the connection here, with a name and a password in the settings, so
// RegisterAccount meets a live connection that has not been greeted and must hold the line back.
TEST_F(wire_register, RegistrationWaitsForTheGreetingThenLogsIn)
{
    // One session walks both answers: the acceptance makes the client send LOGIN unasked, and the
    // refusal after it brings the notification.
    StartServer(R"(N: 400
S: TASSERVER 0.38 * 8201 0
C: REGISTER bob * bob@example.org
S: REGISTRATIONACCEPTED
C: LOGIN bob *
S: REGISTRATIONDENIED email required for new accounts
N: 100
)");
    WriteSettings(Server.Port(), "bob", "secret", "bob@example.org");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    ASSERT_TRUE(TickUntil([&] { return W.State.Connected; }));
    // With the greeting already in, the queueing below would go untested, so the test stops here
    // instead.
    ASSERT_FALSE(W.ServerHelloReceived) << "the greeting came too early for this test";
    W.RegisterAccount();
    EXPECT_TRUE(Logged("registration queued until server handshake"));
    EXPECT_TRUE(W.PendingRegistrationAfterConnect);
    EXPECT_TRUE(Server.ClientLines().empty());

    // The refusal is scripted after the LOGIN step, so once it is logged the server has both
    // client lines and they can be compared.
    ASSERT_TRUE(TickUntil([&] { return Logged("registration denied: email required for new accounts"); }));
    ExpectScriptPassed();
    const std::vector<std::string> Expected = {springlobby::LobbyProtocol::SerializeRegister(W.Settings),
                                               springlobby::LobbyProtocol::SerializeLogin(W.Settings)};
    EXPECT_EQ(Server.ClientLines(), Expected);
    EXPECT_TRUE(Logged("> REGISTER bob ******** bob@example.org"));
    EXPECT_TRUE(Logged("registration accepted: check your email for the verification code, then enter it and press "
                       "Confirm Code"));
    EXPECT_FALSE(W.PendingRegistrationAfterConnect);
    const std::vector<Tarvik::Notification> Notes = App.TakeNotifications();
    ASSERT_EQ(Notes.size(), 1u);
    EXPECT_EQ(Notes[0].Type, Tarvik::NotificationError);
    EXPECT_EQ(Notes[0].Title, "Email required");
    EXPECT_EQ(Notes[0].Text, "This lobby server requires an email address to register.");
    EXPECT_EQ(Notes[0].DurationMs, 7000);
}

TEST_F(wire_register, RefusalsNotifyOnlyWhenAnEmailIsAskedFor)
{
    struct Case
    {
        const char* Line;
        const char* Logged;
        bool Notifies;
    };
    // A refusal notifies when it holds both "email" and a word of demand, in either order and
    // whatever the letter case. The second row has no "required", so MUST counts as a demand too;
    // "email already taken" has none. A refusal without a reason is logged with a stock one.
    const Case Cases[] = {
        {"REGISTRATIONDENIED email required", "registration denied: email required", true},
        {"REGISTRATIONDENIED You MUST give an E-Mail... EMAIL", "registration denied: You MUST give an E-Mail... EMAIL",
         true},
        {"REGISTRATIONDENIED Required: Email", "registration denied: Required: Email", true},
        {"REGISTRATIONDENIED email already taken", "registration denied: email already taken", false},
        {"REGISTRATIONDENIED name required", "registration denied: name required", false},
        {"REGISTRATIONDENIED", "registration denied: server refused registration", false},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Make();
        // No registration was sent in this test; the flag is set by hand so that finding it false
        // afterwards shows that the refusal cleared it.
        W.PendingRegistrationAfterConnect = true;
        W.ApplyProtocolLine(C.Line);
        EXPECT_FALSE(W.PendingRegistrationAfterConnect) << C.Line;
        EXPECT_TRUE(Logged(C.Logged)) << C.Line;
        // The count is per case and relies on each take emptying the queue: the first three rows
        // expect 1 each, not 1, 2, 3.
        EXPECT_EQ(App.TakeNotifications().size(), C.Notifies ? 1u : 0u) << C.Line;
    }
    // Without the application object nothing is queued, and nothing breaks.
    Root.pTarvik = nullptr;
    SpringLobbyWindow& W = Make();
    W.ApplyProtocolLine("REGISTRATIONDENIED email required");
    EXPECT_TRUE(Logged("registration denied: email required"));
    // The same line queued a notification in the first row above, so the empty queue comes from
    // the null pointer alone.
    EXPECT_TRUE(App.TakeNotifications().empty());
}

TEST_F(wire_register, TheAgreementThenTheConfirmationCode)
{
    StartServer(R"(S: TASSERVER 0.38 * 8201 0
S: AGREEMENT
S: AGREEMENT Play fair.
S: AGREEMENTEND
C: CONFIRMAGREEMENT 1234
S: DENIED bad password
N: 100
)");
    WriteSettings(Server.Port(), "bob", "");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    // Neither a code nor a connection is there yet, and the answer is about the code: that check
    // comes before any queueing.
    W.ConfirmRegistration();
    EXPECT_TRUE(Logged("confirmation blocked: enter the email verification code first"));
    W.ConnectToServer();
    ASSERT_TRUE(TickUntil(
        [&] { return Logged("server agreement complete: enter the email verification code and press Confirm Code"); }));
    // Two, because the bare AGREEMENT and the one with text each log this line, while AGREEMENTEND
    // logs its own.
    EXPECT_EQ(LogCount("server agreement received; wait for AGREEMENTEND, then press Confirm Code"), 2);
    EXPECT_TRUE(Server.ClientLines().empty()) << "the agreement lines answer nothing";
    W.RegistrationCode = "1234";
    W.ConfirmRegistration();
    EXPECT_FALSE(W.PendingConfirmAfterConnect);
    ASSERT_TRUE(TickUntil([&] { return Logged("login/confirmation denied: bad password"); }));
    ExpectScriptPassed();
    EXPECT_EQ(Server.ClientLines(), std::vector<std::string>{"CONFIRMAGREEMENT 1234"});
    EXPECT_TRUE(Logged("> CONFIRMAGREEMENT ********"));
    // The masked line being there does not prove that no clear one is, so both logs are searched
    // for the code itself.
    for (const std::string& Line : LogTexts())
        EXPECT_EQ(Line.find("1234"), std::string::npos) << Line;
    for (const std::string& Line : CoreLog.Lines())
        EXPECT_EQ(Line.find("1234"), std::string::npos) << Line;
    EXPECT_FALSE(W.State.LoggedIn);
}

TEST_F(wire_register, AConfirmationBeforeTheGreetingWaitsForIt)
{
    StartServer(R"(N: 400
S: TASSERVER 0.38 * 8201 0
C: CONFIRMAGREEMENT 777
N: 100
)");
    WriteSettings(Server.Port(), "bob", "");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    W.RegistrationCode = "777";
    // This test never calls ConnectToServer. The code waits behind the pending flag, through the
    // connecting and the silence after it, until TASSERVER arrives.
    W.ConfirmRegistration();
    EXPECT_TRUE(Logged("confirmation queued until connected"));
    EXPECT_TRUE(W.PendingConfirmAfterConnect);
    ASSERT_TRUE(TickUntil([&] { return Logged("> CONFIRMAGREEMENT ********"); }));
    ExpectScriptPassed();
    EXPECT_EQ(Server.ClientLines(), std::vector<std::string>{"CONFIRMAGREEMENT 777"});
    EXPECT_FALSE(W.PendingConfirmAfterConnect);
}
