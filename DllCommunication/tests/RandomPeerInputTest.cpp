// Seeded random input through the readers of what peers and users send the
// library: address lists and JSON replies.

#include "DllCommunication/CommJsonLimits.h"
#include "DllCommunication/MailAddresses.h"
#include "core/base/tests/RandomInputs.h"

#include <gtest/gtest.h>

namespace {
std::string PeerStd(const QString &text)
{
    return text.toUtf8().toStdString();
}
} // namespace

// Whatever the list, an accepted address is one bare address that cannot
// carry a command into the SMTP dialogue.
TEST(RandomPeerInput, MailAddressLists)
{
    RandomInputs in(0x5EED0101);
    const QStringList morceaux = {QStringLiteral("a@b.be"), QStringLiteral("\""), QStringLiteral("<"),
                                  QStringLiteral(">"), QStringLiteral(","), QStringLiteral(";"),
                                  QStringLiteral("\r\n"), QStringLiteral("RCPT TO:<x@y.be>"),
                                  QStringLiteral("Dupont, Marie"), QStringLiteral("\\\""), QStringLiteral(" ")};
    for (int i = 0; i < 5000; ++i) {
        QString liste;
        for (int k = in.Below(8); k > 0; --k)
            liste += in.Below(5) == 0 ? in.AnyText() : morceaux[in.Below(int(morceaux.size()))];
        for (const MailAddressList &lu : {ParseMailAddresses(liste), ParseMailSender(liste)})
            for (const MailAddress &a : lu.addresses) {
                ASSERT_FALSE(MailHasControl(a.address)) << PeerStd(liste);
                ASSERT_FALSE(MailHasControl(a.name)) << PeerStd(liste);
                ASSERT_TRUE(a.address.contains(u'@')) << PeerStd(liste);
                for (const QChar c : {u'<', u'>', u',', u';', u' '})
                    ASSERT_FALSE(a.address.contains(c)) << PeerStd(liste);
            }
    }
}

// The depth scan agrees with a plain count of brackets when no text hides
// any, and what it lets through parses without a throw.
TEST(RandomPeerInput, JsonDepth)
{
    RandomInputs in(0x5EED0102);
    const char *morceaux[] = {"[", "]", "{", "}", "\"", "\\", ":", ",", "1", "\"a\"", "1e300", "null"};
    for (int i = 0; i < 5000; ++i) {
        std::string texte;
        const int longueur = in.Below(4) == 0 ? 600 : 40;
        for (int k = in.Below(longueur); k > 0; --k)
            texte += morceaux[in.Below(int(std::size(morceaux)))];
        if (texte.find('"') == std::string::npos) {
            int profondeur = 0, plusProfond = 0;
            for (const char c : texte) {
                if (c == '[' || c == '{')
                    plusProfond = std::max(plusProfond, ++profondeur);
                else if (c == ']' || c == '}')
                    profondeur = std::max(0, profondeur - 1);
            }
            ASSERT_EQ(CommJsonDepth(texte, 10000), plusProfond) << texte;
        }
        QString erreur;
        ASSERT_NO_THROW(CommJsonParse(texte, &erreur)) << texte;
        if (CommJsonTooDeep(texte))
            ASSERT_FALSE(erreur.isEmpty()) << texte;
    }
}
