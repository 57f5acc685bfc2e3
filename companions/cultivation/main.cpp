#include "companionapp.h"

int main(int argc, char *argv[])
{
    return Companion::runReader(argc, argv,
                                {QStringLiteral("ZemvarCultivation"), QStringLiteral("果树栽培技术"),
                                 QStringLiteral(":/cultivation/contents.txt"), QStringLiteral("CultivationWindow")});
}
