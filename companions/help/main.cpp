#include "companionapp.h"

int main(int argc, char *argv[])
{
    return Companion::runReader(argc, argv,
                                {QStringLiteral("ZemvarHelp"), QStringLiteral("岚杉果园管理软件 帮助"),
                                 QStringLiteral(":/help/contents.txt"), QStringLiteral("HelpWindow")});
}
