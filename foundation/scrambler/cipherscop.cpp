/*
 * SCOP key set-up and block coding over a state of two 388-word halves. SetKey expands the key to
 * 48 bytes, runs a polynomial generator to fill the table and the index words, lets the base class
 * make the vector, then copies the working half into the backup half. CodeBlock and Rewind then
 * work on that layout.
 */
#include "foundation/scrambler/cipherscop.h"

#include <QtEndian>
#include <array>

namespace {

// The state is two halves of 388 words: the working state W, then its backup.
constexpr int HalfWords = 388;
// W[3..386] is the table V; the block function reads L = W[4..259] and
// H = W[132..387].
constexpr int TableStart = 3;
constexpr int LowStart = 4;
constexpr int HighStart = 132;

using KeyBytes = std::array<quint8, 48>;

// c0·v⁴ + c1·v³ + c2·v² + c3·v + 1, modulo 2³²
quint32 Polynomial(quint32 c0, quint32 c1, quint32 c2, quint32 c3, quint32 v)
{
    return (((c0 * v + c1) * v + c2) * v + c3) * v + 1;
}

// The key generator. The expanded key X holds the coefficients in its bytes
// and, in X[32..47], the four running words S that each run moves on.
class KeyGenerator
{
public:
    explicit KeyGenerator(KeyBytes &x) : m_x(x) {}

    // Word j uses coefficient bytes 8j..8j+3 with the high half of S[j], and bytes 8j+4, 8j+9,
    // 8j+14 and 8j+19 with its low half. For j ≥ 2 some of these indices lie inside S itself.
    void operator()(quint32 *out)
    {
        std::array<quint32, 4> n{};
        for (int j = 0; j < 4; ++j) {
            const int p = 8 * j;
            const quint32 s = S(j);
            const quint32 a = Polynomial(m_x[p], m_x[p + 1], m_x[p + 2], m_x[p + 3], s >> 16);
            const quint32 b = Polynomial(m_x[p + 4], m_x[p + 9], m_x[p + 14], m_x[p + 19], s & 0xFFFF);
            out[j] = a << 16 | (b & 0xFFFF);
            n[j] = (a & 0xFFFF0000) | b >> 16;
        }
        // Read n0 n1 n2 n3 as one 128-bit string; rotated right by 16 bits, it becomes the next S.
        SetS(0, n[0] >> 16 | n[3] << 16);
        SetS(1, n[0] << 16 | n[1] >> 16);
        SetS(2, n[1] << 16 | n[2] >> 16);
        SetS(3, n[2] << 16 | n[3] >> 16);
    }

private:
    quint32 S(int j) const { return qFromLittleEndian<quint32>(m_x.data() + 32 + 4 * j); }
    void SetS(int j, quint32 value) { qToLittleEndian(value, m_x.data() + 32 + 4 * j); }

    KeyBytes &m_x;
};

} // namespace

TCipher_SCOP::TCipher_SCOP()
    : TCipher(StaticClass())
{
}

const TCipherClass &TCipher_SCOP::StaticClass()
{
    static const TCipherClass cls{"TCipher_SCOP", 128, 48, 2 * HalfWords * 4,
                                  [] { return std::unique_ptr<TCipher>(new TCipher_SCOP); }};
    return cls;
}

void TCipher_SCOP::SetKey(const QByteArray &key, const QByteArray &vector)
{
    const qsizetype size = StartKeySetup(key.size());

    // Expand the key to 48 bytes; no zero stays among the first 32.
    KeyBytes x{};
    std::copy_n(reinterpret_cast<const quint8 *>(key.constData()), size, x.begin());
    if (size > 0) {
        // Each new byte is the sum, modulo 256, of the bytes size and size−1 places back: key 10
        // 20 gives 10 20 30 50 80 …
        for (qsizetype i = size; i < qsizetype(x.size()); ++i)
            x[i] = quint8(x[i - size] + x[i - size + 1]);
    }
    quint8 counter = 1;
    // Zero coefficient bytes become 1, 2, 3 … in order of position, so no coefficient there is
    // zero.
    for (int i = 0; i < 32; ++i) {
        if (x[i] == 0)
            x[i] = counter++;
    }

    KeyGenerator generate(x);
    quint32 *w = State().data();
    quint32 *v = w + TableStart;
    std::array<quint32, 4> o{};
    for (int k = 0; k < 8; ++k)
        generate(o.data());
    // Each of the 12 rounds fills 32 words of V and throws one run away, 384 words in all.
    for (int r = 0; r < 12; ++r) {
        for (int q = 0; q < 8; ++q)
            generate(v + 32 * r + 4 * q);
        generate(o.data());
    }
    generate(o.data());
    const quint32 t = o[3];
    // The last run's word makes one of V[0..127] odd and seeds w[0..2]. CodeBlock takes only the
    // low byte of w[0] and w[1].
    v[t & 0x7F] |= 1;
    w[0] = t >> 24;
    w[1] = t >> 16;
    w[2] = t >> 8;
    x.fill(0);

    FinishKeySetup(vector);
    // The copy is taken after FinishKeySetup, so Rewind returns to the state left once the vector
    // is made.
    std::copy_n(w, HalfWords, w + HalfWords);
}

void TCipher_SCOP::EncodeBlock(char *block) { CodeBlock(block, false); }
void TCipher_SCOP::DecodeBlock(char *block) { CodeBlock(block, true); }

void TCipher_SCOP::CodeBlock(char *block, bool decode)
{
    quint32 *w = State().data();
    const quint32 *low = w + LowStart;
    quint32 *high = w + HighStart;
    quint32 i = w[0] & 0xFF;
    quint32 j = w[1] & 0xFF;
    quint32 t = w[3];
    for (int m = 0; m < BlockSize() / 4; ++m) {
        const quint32 t1 = high[j];
        j = (j + (t & 0xFF)) & 0xFF;
        const quint32 u = low[i];
        const quint32 t2 = high[j];
        i = (i + 1) & 0xFF;
        t = t2 + u;
        high[j] = t;
        j = (j + (t2 & 0xFF)) & 0xFF;
        uchar *word = reinterpret_cast<uchar *>(block) + 4 * m;
        const quint32 d = qFromLittleEndian<quint32>(word);
        // The table updates never depend on the data, so decoding walks the same path and
        // subtracts the sum modulo 2³². For example, 0xFFFFFFFF plus 2 gives 1, and 1 minus 2
        // gives it back.
        qToLittleEndian(decode ? d - (t1 + t2) : d + t1 + t2, word);
    }
}

void TCipher_SCOP::Rewind()
{
    TCipher::Rewind();
    quint32 *w = State().data();
    std::copy_n(w + HalfWords, HalfWords, w);
}
