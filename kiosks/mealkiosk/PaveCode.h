#pragma once

#include <QString>
#include <optional>

// The home page's small rules: the digit pads (settings code, quantity), the
// new code typed twice, the scan prompt and the result count-down.

// A pad's field: digits only, at most eight.
class TPaveNumerique
{
public:
    static constexpr int kLongueurMax = 8;

    // False (field unchanged) for a ninth digit or anything but one digit.
    bool Ajoute(const QString &chiffre);
    // The last digit out; false when empty.
    bool Corrige();
    void Vide() { m_texte.clear(); }
    void SetTexte(const QString &texte); // keeps the first eight digits only
    const QString &Texte() const { return m_texte; }
    bool EstVide() const { return m_texte.isEmpty(); }
    // The digits as a number (leading zeros do not count); 0 when empty.
    int Valeur() const;

private:
    QString m_texte;
};

// The field against the unlock code, as a number: "0042" opens 42. No code
// (0) never opens: the first access sets one instead.
bool CheckSecurityCode(const QString &saisie, int code);

// A new unlock code typed twice on the pad.
class TNouveauCode
{
public:
    enum class TEtape {
        Premier,      // "Aucun code n'est défini : choisissez un code de 1 à 8 chiffres."
        Confirmation, // "Tapez le code une seconde fois."
        Termine,
    };
    TEtape Etape() const { return m_etape; }
    // The prompt of the current step.
    QString Consigne() const;
    // One typed code: the next step, or a French refusal in `erreur` (empty
    // or 0; two different codes, which start again).
    TEtape Saisit(const QString &saisie, QString &erreur);
    // Once Termine.
    int Code() const { return m_code; }
    void Recommence();

private:
    TEtape m_etape = TEtape::Premier;
    int m_premier = 0;
    int m_code = 0;
};

// "Veuillez scanner votre carte" with 0 to 3 dots, one more at each tick.
class TInviteScan
{
public:
    static const QString kTexte; // "Veuillez scanner votre carte"
    // The text to show now; the step then advances (3 back to 0).
    QString Avance();
    void Reset() { m_etape = 0; }
    int Etape() const { return m_etape; }

private:
    int m_etape = 0;
};

// The count-down of a result shown on the home page: at the fourth tick of
// one second the result is cleared.
class TCompteARebours
{
public:
    static constexpr int kTicks = 4;
    void Demarre()
    {
        m_ticks = 0;
        m_actif = true;
    }
    void Arrete()
    {
        m_ticks = 0;
        m_actif = false;
    }
    bool Actif() const { return m_actif; }
    int Ticks() const { return m_ticks; }
    // True once, at the fourth tick: clear the result; the count-down stops.
    bool Tick();

private:
    int m_ticks = 0;
    bool m_actif = false;
};
