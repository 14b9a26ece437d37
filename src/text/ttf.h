#pragma once
// The shared text renderer, owned by the renderer as pTTF: constructed with it, Init once
// the OpenGL context exists, Destroy before the context goes away.
// Only the life cycle is declared so far; the font and glyph code completes this class.

class TTF
{
public:
    TTF();
    virtual ~TTF();
    TTF(const TTF&) = delete;
    TTF& operator=(const TTF&) = delete;

    // Needs a current OpenGL context. True when text can be drawn.
    bool Init();
    // Releases every GL object; needs the context that Init ran in. Safe to call twice.
    void Destroy();
    bool IsInitialized() const { return bInitialized; }

private:
    bool bInitialized = false;
};
