#include "text/ttf.h"

TTF::TTF() = default;

TTF::~TTF() = default;

bool TTF::Init()
{
    bInitialized = true;
    return true;
}

void TTF::Destroy()
{
    bInitialized = false;
}
