/*
 * Turns pad key presses into a checked number, steps the double entry of a new code, and runs the
 * prompt's dots and the result's count-down. The pad filters digits as they arrive, while the code
 * check and the new-code steps test the whole string again because they accept any text. Both
 * convert through the same helper, so codes compare as numbers. The caller feeds in the presses
 * and ticks and acts on the answers.
 */
#include "kiosks/mealkiosk/PaveCode.h"

namespace {

bool PaveCodeEstChiffre(const QString &texte)
{
    return texte.size() == 1 && texte.at(0) >= u'0' && texte.at(0) <= u'9';
}

// Eight digits at most: always within an int.
int PaveCodeValeur(const QString &texte)
{
    int v = 0;
    // "042" goes 0, 4, 42; an empty text gives 0.
    for (const QChar c : texte)
        v = v * 10 + (c.unicode() - u'0');
    return v;
}

bool PaveCodeSaisieValide(const QString &texte)
{
    if (texte.isEmpty() || texte.size() > TPaveNumerique::kLongueurMax)
        return false;
    for (const QChar c : texte)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

bool TPaveNumerique::Ajoute(const QString &chiffre)
{
    if (!PaveCodeEstChiffre(chiffre) || m_texte.size() >= kLongueurMax)
        return false;
    m_texte += chiffre;
    return true;
}

bool TPaveNumerique::Corrige()
{
    if (m_texte.isEmpty())
        return false;
    m_texte.chop(1);
    return true;
}

void TPaveNumerique::SetTexte(const QString &texte)
{
    m_texte.clear();
    // Going through Ajoute skips a bad character without ending the copy: "12a3" becomes "123".
    for (const QChar c : texte)
        Ajoute(QString(c));
}

int TPaveNumerique::Valeur() const
{
    return PaveCodeValeur(m_texte);
}

bool CheckSecurityCode(const QString &saisie, int code)
{
    // Refusing 0 first matters, since typing "0" would otherwise equal an unset code.
    if (code == 0 || !PaveCodeSaisieValide(saisie))
        return false;
    return PaveCodeValeur(saisie) == code;
}

QString TNouveauCode::Consigne() const
{
    switch (m_etape) {
    case TEtape::Premier:
        return QStringLiteral("Aucun code n'est défini : choisissez un code de 1 à 8 chiffres.");
    case TEtape::Confirmation:
        return QStringLiteral("Tapez le code une seconde fois.");
    case TEtape::Termine:
        break;
    }
    return QString();
}

TNouveauCode::TEtape TNouveauCode::Saisit(const QString &saisie, QString &erreur)
{
    erreur.clear();
    if (m_etape == TEtape::Termine)
        return m_etape;
    // "000" passes the digit test, so its value is checked too.
    if (!PaveCodeSaisieValide(saisie) || PaveCodeValeur(saisie) == 0) {
        erreur = QStringLiteral("Le code doit compter de 1 à 8 chiffres et ne pas valoir 0.");
        return m_etape;
    }
    const int valeur = PaveCodeValeur(saisie);
    if (m_etape == TEtape::Premier) {
        m_premier = valeur;
        m_etape = TEtape::Confirmation;
        return m_etape;
    }
    if (valeur != m_premier) {
        erreur = QStringLiteral("Les deux codes ne sont pas identiques : recommencez.");
        // This clears the first entry but not `erreur`, so the caller can still show why the step
        // went back.
        Recommence();
        return m_etape;
    }
    m_code = valeur;
    m_etape = TEtape::Termine;
    return m_etape;
}

void TNouveauCode::Recommence()
{
    m_etape = TEtape::Premier;
    m_premier = 0;
    m_code = 0;
}

const QString TInviteScan::kTexte = QStringLiteral("Veuillez scanner votre carte");

QString TInviteScan::Avance()
{
    const QString texte = kTexte + QString(m_etape, QLatin1Char('.'));
    m_etape = m_etape >= 3 ? 0 : m_etape + 1;
    return texte;
}

bool TCompteARebours::Tick()
{
    if (!m_actif)
        return false;
    if (++m_ticks < kTicks)
        return false;
    // Stopping also zeroes the ticks, so the next Tick answers false until Demarre is called.
    Arrete();
    return true;
}
