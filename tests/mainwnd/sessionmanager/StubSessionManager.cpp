// A session manager of the tests' own, as a desktop runs one: it takes in the programs that register, asks
// each to save itself as at a log-out, its own state first and then the user's data (a desktop asks either),
// and prints the restart command each gives it, one argument a line after "restart:". It prints its address
// first ("SESSION_MANAGER=...") and ends after the given seconds.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <vector>

namespace {

std::vector<IceConn> g_connections;
std::vector<SmsConn> g_askedOnce;

Bool anyHost(char *)
{
    return True;
}

Status registerClient(SmsConn conn, SmPointer, char *)
{
    char *id = SmsGenerateClientID(conn);
    const Status ok = SmsRegisterClientReply(conn, id);
    std::free(id);
    // A log-out's question, once the program is in: save locally, the session ends, no interaction.
    SmsSaveYourself(conn, SmSaveLocal, True, SmInteractStyleNone, False);
    return ok;
}

void setProperties(SmsConn, SmPointer, int count, SmProp **props)
{
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(props[i]->name, SmRestartCommand) == 0) {
            std::printf("restart:\n");
            for (int v = 0; v < props[i]->num_vals; ++v)
                std::printf("%.*s\n", props[i]->vals[v].length, static_cast<char *>(props[i]->vals[v].value));
            std::printf("end\n");
            std::fflush(stdout);
        }
        SmFreeProperty(props[i]);
    }
    std::free(props);
}

void saveDone(SmsConn conn, SmPointer, Bool)
{
    SmsSaveComplete(conn);
    for (SmsConn c : g_askedOnce)
        if (c == conn)
            return;
    g_askedOnce.push_back(conn);
    SmsSaveYourself(conn, SmSaveGlobal, True, SmInteractStyleNone, False);
}

void nothing()
{ }

Status newClient(SmsConn, SmPointer, unsigned long *mask, SmsCallbacks *cb, char **)
{
    std::memset(cb, 0, sizeof *cb);
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
        | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
        | SmsGetPropertiesProcMask;
    cb->register_client.callback = registerClient;
    cb->set_properties.callback = setProperties;
    cb->save_yourself_done.callback = saveDone;
    cb->interact_request.callback = reinterpret_cast<SmsInteractRequestProc>(nothing);
    cb->interact_done.callback = reinterpret_cast<SmsInteractDoneProc>(nothing);
    cb->save_yourself_request.callback = reinterpret_cast<SmsSaveYourselfRequestProc>(nothing);
    cb->save_yourself_phase2_request.callback = reinterpret_cast<SmsSaveYourselfPhase2RequestProc>(nothing);
    cb->close_connection.callback = reinterpret_cast<SmsCloseConnectionProc>(nothing);
    cb->delete_properties.callback = reinterpret_cast<SmsDeletePropertiesProc>(nothing);
    cb->get_properties.callback = reinterpret_cast<SmsGetPropertiesProc>(nothing);
    return 1;
}

} // namespace

// A connection's failure ends the connection, not this program (the library's own handler exits).
void keepRunning(IceConn)
{ }

int main(int argc, char **argv)
{
    IceSetIOErrorHandler(keepRunning);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    char error[256];
    if (!SmsInitialize("hiyomi-tests", "1", newClient, nullptr, anyHost, sizeof error, error)) {
        std::fprintf(stderr, "init: %s\n", error);
        return 1;
    }
    int listeners = 0;
    IceListenObj *listen = nullptr;
    if (!IceListenForConnections(&listeners, &listen, sizeof error, error)) {
        std::fprintf(stderr, "listen: %s\n", error);
        return 1;
    }
    for (int i = 0; i < listeners; ++i)
        IceSetHostBasedAuthProc(listen[i], anyHost);
    char *address = IceComposeNetworkIdList(listeners, listen);
    std::printf("SESSION_MANAGER=%s\n", address);
    std::fflush(stdout);
    std::free(address);

    const std::time_t start = std::time(nullptr);
    while (std::time(nullptr) - start < seconds) {
        std::vector<pollfd> fds;
        for (int i = 0; i < listeners; ++i)
            fds.push_back({ IceGetListenConnectionNumber(listen[i]), POLLIN, 0 });
        for (IceConn c : g_connections)
            fds.push_back({ IceConnectionNumber(c), POLLIN, 0 });
        ::poll(fds.data(), fds.size(), 200);
        // The connections polled first; one accepted now is polled from the next round on. A program that
        // went away leaves the list.
        std::vector<IceConn> open;
        for (std::size_t k = 0; k + static_cast<std::size_t>(listeners) < fds.size(); ++k) {
            if (fds[static_cast<std::size_t>(listeners) + k].revents & (POLLIN | POLLHUP)) {
                Bool reply = False;
                if (IceProcessMessages(g_connections[k], nullptr, &reply)
                    == IceProcessMessagesConnectionClosed)
                    continue;
            }
            open.push_back(g_connections[k]);
        }
        g_connections = std::move(open);
        for (int i = 0; i < listeners; ++i) {
            if (!(fds[static_cast<std::size_t>(i)].revents & POLLIN))
                continue;
            IceAcceptStatus status;
            if (IceConn c = IceAcceptConnection(listen[i], &status))
                g_connections.push_back(c);
        }
    }
    return 0;
}
