// Stand-ins for two operations of the chat work, so that battle-room lines reach the autohost
// readers before that work is merged in; the chat work's versions replace this file.
#include "spring/lobbystate.h"
#include "spring/springlobbywindow.h"

void SpringLobbyWindow::ApplySplitCommandFromChat(const std::string& Text)
{
    (void)Text;
}

void SpringLobbyWindow::ApplyBattleChatLineStandIn(const springlobby::LobbyMessage& Msg, const std::string& Line)
{
    // "SAIDBATTLE <user> <text>": the text starts after the command word, the user and a blank each.
    const std::size_t Offset = Msg.Command.size() + 1 + Msg.Args[0].size() + 1;
    springlobby::ChatMessage Message;
    Message.Channel = "battle";
    Message.Sender = Msg.Args[0];
    Message.Text = (Msg.Command == "SAIDBATTLEEX" ? "* " : "") + (Offset < Line.size() ? Line.substr(Offset) : std::string());
    Message.Timestamp = springlobby::LobbyTimestampNow();
    Chat.AddMessage(Message);
    springlobby::AddChannelMessage(State, Message);
    HandleBattleChat(Message);
}
