/*
 * Turns a pupil's balance, provisions paid and arrears into the French request text and the amount
 * asked. The two rule sets, for a 60 € and a 75 € provision, each pick a paragraph and a sum, and
 * a shared helper then adds the account and the reference. The closing text reuses the 60 € rules,
 * but a negative balance replaces their result. Nothing is stored between calls, so a result
 * depends on the arguments alone. Within a rule set the order of the tests matters, because a
 * later match overwrites an earlier one.
 */
#include "fees/TextesDemande.h"

#include "core/base/CurrencyFormat.h"

namespace {

const QChar kSautTexte = QLatin1Char('\n');

Currency EurosTexte(int euros)
{
    return Currency::FromInt(euros);
}

Currency AbsTexte(Currency c)
{
    return c < Currency() ? -c : c;
}

// The callers put no currency sign after this text, whereas the closing text adds " €" itself
// after FormatMontantCourt.
QString MontantTexte(Currency c)
{
    return FormatMontant00(c);
}

QString Regulariser(Currency a)
{
    return QStringLiteral("- régulariser le montant impayé de ") + MontantTexte(a) +
           QStringLiteral(" relatif à l'année scolaire précédente");
}

QString NousVousPrions()
{
    return QStringLiteral("Nous vous prions de :") + kSautTexte;
}

// "T, two line breaks, Veuillez verser ... en utilisant la communication : ref".
QString AvecVersement(const QString &t, Currency g, const TEntreeDemande &e)
{
    return t + kSautTexte + kSautTexte + QStringLiteral("Veuillez verser la somme de ") + MontantTexte(g) + QStringLiteral(" ") +
           QStringLiteral("sur le compte n°") + e.Compte + kSautTexte + QStringLiteral("en utilisant la communication : ") +
           e.Communication;
}

// An empty t means that no rule applied: callers test t, not g, before asking for money.
struct TEtatTexte
{
    QString t;
    Currency g;
};

// Steps 2 to 4 of the 60 € rule set; `avecPetitSolde` runs the step that
// only the provision statement has (0 <= S <= 10 €).
TEtatTexte Regles60(const TEntreeDemande &e, bool avecPetitSolde)
{
    TEtatTexte r;
    const Currency s = e.S;
    const int n = ProvisionComplementaire(e.Niveau);
    // With a balance of 20 € or more only the arrears are asked, for their exact amount. The later
    // blocks need a balance of at most 0 or 10 €, so they leave this result alone.
    if (s >= EurosTexte(20) && e.Arrieres) {
        r.t = QStringLiteral("Nous vous prions de régulariser le montant impayé de ") + MontantTexte(e.A) +
              QStringLiteral(" relatif à l'année scolaire précédente.");
        r.g = e.A;
    }
    // Writes r only when a variant matches and returns whether one did, so that a caller can
    // supply a fallback. With arrears of 35 € and a complement of 20 €, it asks 35 + 60 = 95 €
    // when P is 40 €, and 35 + 20 = 55 € when P is 60 €. Without arrears, P at 40 € gives 20 + 60
    // = 80 €, and P at 60 € matches nothing.
    const auto troisVariantes = [&](int complement) {
        if (e.Arrieres && e.P < EurosTexte(60)) {
            r.t = NousVousPrions() + Regulariser(e.A) + kSautTexte +
                  QStringLiteral("- verser la provision toujours impayée de 60 € de cette année.");
            r.g = e.A + EurosTexte(60);
        } else if (e.Arrieres) {
            r.t = NousVousPrions() + Regulariser(e.A) + kSautTexte +
                  QStringLiteral("- verser une provision complémentaire de ") + QString::number(complement) +
                  QStringLiteral(" €.");
            r.g = e.A + EurosTexte(complement);
        } else if (e.P < EurosTexte(60)) {
            r.t = NousVousPrions() + QStringLiteral("- verser la provision toujours impayée de 60 € de cette année") +
                  kSautTexte + QStringLiteral("- verser une provision complémentaire de ") + QString::number(complement) +
                  QStringLiteral(" €.");
            r.g = EurosTexte(complement) + EurosTexte(60);
        } else
            return false;
        return true;
    };
    if (s <= Currency())
        troisVariantes(n);
    // A balance of exactly 0 passes both this test and the previous one, and this one wins: at
    // level 2, with P at 0 and no arrears, the 10 + 60 = 70 € just computed becomes 20 + 60 = 80
    // €. The complement is 20 € here whatever the level. The call stays last in the condition
    // because it writes r, which must not happen when the balance is out of range.
    if (avecPetitSolde && s >= Currency() && s <= EurosTexte(10) && !troisVariantes(20)) {
        r.t = QStringLiteral("Nous vous prions de verser une provision complémentaire de ") + QStringLiteral("20") +
              QStringLiteral(" €.");
        r.g = EurosTexte(20);
    }
    return r;
}

} // namespace

int ProvisionComplementaire(int niveau)
{
    return niveau >= 3 && niveau <= 7 ? 20 : 10;
}

TTexteDemande TexteDemandeType1(const TEntreeDemande &e)
{
    TTexteDemande d;
    d.Complementaire = true;
    if (e.S >= EurosTexte(20) && !e.Arrieres) {
        d.TexteComplementaire = QStringLiteral("Votre compte est en ordre.");
        return d;
    }
    // Set before the rules run, so it stays set even when they find nothing to ask, as with a
    // balance of 15 € and no arrears.
    d.TexteComp = true;
    const TEtatTexte r = Regles60(e, true);
    if (r.t.isEmpty()) {
        d.TexteComplementaire = QStringLiteral("Votre compte est en ordre.");
        return d;
    }
    d.TexteComplementaire = AvecVersement(r.t, r.g, e);
    d.Montant = r.g;
    return d;
}

TTexteDemande TexteDemandeType2(const TEntreeDemande &e)
{
    TTexteDemande d;
    d.Complementaire = true;
    const Currency s = e.S, p = e.P, a = e.A;
    const Currency provision = EurosTexte(75), complement = EurosTexte(20);
    const Currency absS = AbsTexte(s);
    QString t;
    Currency g;
    // A balance of 0 or more without arrears skips this block and leaves TexteComp unset, yet the
    // small balance test further down can still ask 20 €.
    if (!(s >= Currency() && !e.Arrieres)) {
        d.TexteComp = true;
        if (s <= Currency()) {
            const QString debut = NousVousPrions() + Regulariser(a) + kSautTexte;
            // The upper bound is included: P at exactly 75 € counts as partial and also meets the
            // p >= provision tests. With arrears, those come later and replace the text built
            // here.
            const bool partielle = p > Currency() && p <= provision;
            if (e.Arrieres && partielle && provision - p <= absS) {
                t = debut + QStringLiteral("- verser la partie de la provision toujours impayée de ") +
                    MontantTexte(provision - p) + QStringLiteral(" de cette année.");
                g = a + provision - p;
                // s is 0 or less here, so the complement joins small requests only. With A at 5 €,
                // P at 70 € and S at -5 €, g is 5 + 75 - 70 = 10 €, below -5 + 20 = 15 €, and
                // becomes 30 €.
                if (g < s + complement) {
                    t += QStringLiteral(" - verser une provision complémentaire de ") + MontantTexte(complement) +
                         QStringLiteral(" afin de terminer l'année.");
                    g += complement;
                }
            }
            if (e.Arrieres && p.IsZero()) {
                t = debut + QStringLiteral("- verser la provision toujours impayée de 75 € de cette année.");
                g = a + provision;
            }
            if (e.Arrieres && p >= provision) {
                t = QStringLiteral("Nous vous prions de régulariser le montant impayé de ") + MontantTexte(a) +
                    QStringLiteral(" relatif à l'année scolaire précédente.");
                g = a;
            }
            // Narrows the case just above and must follow it: the complement is added when the
            // arrears are smaller than the debt. With A at 30 €, S at -40 € gives 30 + 20 = 50 €,
            // while S at -25 € keeps the plain 30 €.
            if (e.Arrieres && p >= provision && a + s < Currency()) {
                t = debut + QStringLiteral("- verser une provision complémentaire de ") + MontantTexte(complement) +
                    QStringLiteral(" afin de terminer l'année.");
                g = a + complement;
            }
            if (!e.Arrieres && p.IsZero()) {
                t = QStringLiteral("Nous vous prions de verser la provision toujours impayée de 75 € de cette année.");
                g = provision;
            }
            // Compares the missing part of the provision with the debt. P at 50 € leaves 25 €
            // missing: with S at -30 € the debt and the complement are asked, 30 + 20 = 50 €, and
            // with S at -10 € the next test asks the missing 25 € alone.
            if (!e.Arrieres && partielle && provision - p <= absS) {
                t = NousVousPrions() + QStringLiteral("- régulariser le montant impayé de ") + MontantTexte(absS) + kSautTexte +
                    QStringLiteral("- verser une provision complémentaire de ") + MontantTexte(complement) +
                    QStringLiteral(" afin de terminer l'année.");
                g = absS + complement;
            }
            if (!e.Arrieres && partielle && provision - p > absS) {
                g = provision - p;
                t = QStringLiteral("Nous vous prions de verser la partie de provision toujours impayée de ") +
                    MontantTexte(g) + QStringLiteral(" de cette année.");
            }
        }
    }
    bool rappel = true;
    // The test on t protects a text already chosen at a balance of 0. This request is the one that
    // goes out without the reminder paragraph.
    if (s >= Currency() && s <= EurosTexte(10) && t.isEmpty()) {
        t = QStringLiteral("Nous vous prions de verser une provision complémentaire de ") + MontantTexte(complement) +
            QStringLiteral(" afin de terminer l'année.");
        g = complement;
        rappel = false;
    }
    if (t.isEmpty()) {
        d.TexteComplementaire = QStringLiteral("Votre compte est en ordre.");
        return d;
    }
    d.TexteComplementaire = AvecVersement(t, g, e);
    if (rappel)
        d.TexteComplementaire +=
            QString(kSautTexte) + kSautTexte +
            QStringLiteral("Si vous n’avez pas encore effectué le virement, nous vous invitons à régler rapidement") +
            QStringLiteral(" la participation aux frais scolaires de votre enfant.") +
            QStringLiteral(" Sinon, malheureusement, nous serons dans l'obligation de transmettre votre dossier à") +
            QStringLiteral(" la société de recouvrement du Ministère des Finances.");
    d.Montant = g;
    d.Rappel = rappel;
    return d;
}

TTexteDemande TexteDemande(int typeTexte, const TEntreeDemande &e)
{
    if (typeTexte == 1)
        return TexteDemandeType1(e);
    if (typeTexte == 2)
        return TexteDemandeType2(e);
    return {};
}

TTexteDemande TexteCloture(int typeTexte, const TEntreeDemande &e)
{
    TTexteDemande d;
    if (typeTexte == 1) {
        d.Complementaire = true;
        if (e.S >= EurosTexte(20) && !e.Arrieres) {
            d.TexteComplementaire = QStringLiteral("Solde à votre crédit **");
        } else {
            d.TexteComp = true;
            // Without the small balance step, a closing balance above 0 and below 20 € gets the
            // credit text, where a provision statement could still ask 20 €.
            const TEtatTexte r = Regles60(e, false);
            if (r.t.isEmpty())
                d.TexteComplementaire = QStringLiteral("Solde à votre crédit **");
            else {
                d.TexteComplementaire = AvecVersement(r.t, r.g, e);
                d.Montant = r.g;
            }
        }
    }
    // Must stay after the type 1 rules, since it replaces both their text and their amount. At
    // level 4 with P at 60 €, arrears of 30 € and B at -45 €, the rules ask 30 + 20 = 50 € and the
    // document finally asks 45 €. TexteComp keeps the value the rules gave it.
    if (e.S < Currency()) {
        d.Complementaire = true;
        d.TexteComplementaire = QStringLiteral("Veuillez régler la somme de ") + FormatMontantCourt(-e.S) +
                                QStringLiteral(" € sur le compte ") + e.Compte +
                                QStringLiteral(" avec la communication suivante : ") + e.CommunicationAnnee;
        d.Montant = -e.S;
    }
    return d;
}

QString TexteRemboursementCloture()
{
    return QStringLiteral("** Solde à votre crédit : à valoir sur les frais de l'année scolaire suivante pour les "
                          "élèves qui restent dans l'école; remboursé aux ") +
           QStringLiteral("élèves quittant définitivement l'école, pour autant qu'ils transmettent la demande de "
                          "remboursement par téléphone à la personne ") +
           QStringLiteral("en charge des frais scolaires (jusqu'au 14 juillet) ou par mail, (avant le 25 août de "
                          "l'année scolaire en cours) et qu'ils communiquent ") +
           QStringLiteral("le numéro de compte bancaire sur lequel l'école pourra effectuer le remboursement.  Si le "
                          "remboursement n'est pas demandé ") +
           QStringLiteral("dans les temps, le solde sera versé sur un fond de solidarité frais scolaires et donc plus "
                          "récupérable.");
}
