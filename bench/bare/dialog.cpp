// The bare dialog as a program of Qt Widgets alone (bench_startup_dialog).
#include "baredialog.h"

int main(int argc, char *argv[])
{
    return BareDialog::run(argc, argv);
}
