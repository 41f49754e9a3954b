// Links the installed library and runs an attach through its exports.
#include <snpxdriver.h>

#include <cstdio>

int main()
{
    ComInfo info{};
    info.blockSize = 8;
    if (SetComInfo(&info) != &info || info.needAttach != 1)
        return 1;
    SendFrame *frame = ComCommunication();
    if (!frame || frame->sendLength != 24 || frame->replyLength != 24)
        return 2;
    QByteArray reply(24, '\0');
    reply[0] = 0x1B;
    reply[23] = 0x69;
    if (DataCom(&reply, 24)->result != 1 || info.needAttach != 0)
        return 3;
    std::puts("installed driver attached");
    return 0;
}
