// Deciphers a message of 1942 with two machines in two threads at once: each thread holds its
// own setting and block cipher, and nothing is shared.
#include <zelvok/block_cipher.h>
#include <zelvok/cipher.h>
#include <zelvok/settings.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {
const char* const key = "b Beta II IV I 01 01 01 22 VJNA AT BL DF GJ HM NW OP QY RZ VX";
const char* const cipher_text =
    "NCZWVUSXPNYMINHZXMQXSFWXWLKJAHSHNMCOCCAKUQPMKCSMHKSEINJUSBLKIOSXCKUBHMLLXCSJUSRRDVKOHULXWCCB"
    "GVLIYXEOAHXRHKKFVDREWEZLXOBAFGYUJQUKGRTVUKAMEURBVEKSUHHVOYHABCJWMAKLFKLMYFVNRIZRVVRTKOFDANJM"
    "OLBGFFLEOPRGTFLVRHOWOPBEKVWMUQFMPWPARMFHAGKXIIBG";
const char* const plain_text =
    "VONVONJLOOKSJHFFTTTEINSEINSDREIZWOYYQNNSNEUNINHALTXXBEIANGRIFFUNTERWASSERGEDRUECKTYWABOSXLET"
    "ZTERGEGNERSTANDNULACHTDREINULUHRMARQUANTONJOTANEUNACHTSEYHSDREIYZWOZWONULGRADYACHTSMYSTOSSEN"
    "ACHXEKNSVIERMBFAELLTYNNNNNNOOOVIERYSICHTEINSNULL";

// Deciphers the message many times over, so that the two threads overlap.
std::string decipher(const zelvok::machine& setting)
{
    std::string text;
    for (int round = 0; round < 200; ++round) {
        text = cipher_text;
        zelvok::block_cipher cipher(setting);
        cipher.encipher(std::span(reinterpret_cast<unsigned char*>(text.data()), text.size()));
    }
    return text;
}
}  // namespace

int main()
{
    std::optional<zelvok::machine> setting = zelvok::parse(key);
    if (!setting) {
        std::fputs("the key was refused\n", stderr);
        return 1;
    }
    std::string first, second;
    std::thread a([&] { first = decipher(*setting); });
    std::thread b([&] {
        zelvok::machine m = *setting;  // the same message, one key press at a time
        second = cipher_text;
        for (char& c : second)
            c = static_cast<char>(zelvok::encipher_char(m, c));
    });
    a.join();
    b.join();
    if (first != plain_text || second != plain_text) {
        std::fprintf(stderr, "wrong decipherment:\n%s\n%s\n", first.c_str(), second.c_str());
        return 1;
    }
    std::printf("%s\n", zelvok::format(*setting).c_str());
    return 0;
}
