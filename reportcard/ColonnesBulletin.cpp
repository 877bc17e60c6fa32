/*
 * Holds the rules of the grade grid as functions of plain values, with no state kept between
 * calls. ColonnesPeriode and ColonnesTotaux build the column descriptions, and the kind written in
 * each one is the key that ColonneFermable, ColonneNonUtilisee and MessageRefus test later. For
 * the periods, the result of IndexReference is meant to be passed to PeriodesAffichees, which
 * falls back on it when no period holds the date. The calculation type typeTotal drives most
 * choices, and the order of the tests settles which rule wins when several apply.
 */
#include "reportcard/ColonnesBulletin.h"

#include "model/evaluation/EvalNumbers.h"

#include <algorithm>
#include <charconv>

namespace ColonnesBulletin {

namespace {

constexpr int kLargeurCote = 35;
constexpr int kLargeurTotal = 33;
constexpr int kLargeurRemarques = 250;

// A maximum of 0 means there is nothing to show, so the cell stays blank rather than reading "0".
QString TexteMaximumOuVide(float valeur)
{
    return valeur == 0 ? QString() : TexteMaximum(valeur);
}

// The calculation type 3 test comes first, so it wins over period type 5, which in turn wins over
// types 11, 12 and 16.
QString ColonneCotationTitre(int typeTotal, int typePeriode)
{
    if (typeTotal == 3)
        return QStringLiteral("C.S.");
    if (typePeriode == 5)
        return QStringLiteral("O / N");
    if (typeTotal == 11 || typeTotal == 12)
        return QStringLiteral("EC");
    if (typeTotal == 16)
        return QStringLiteral("TJ");
    return QStringLiteral("Cote");
}

// Type 19 shows "/20" whatever the period holds. Period types 7 and 9 are tested before
// calculation type 3, so they still show their scale there.
QString ColonneCotationLigne1(int typeTotal, const Periode &p)
{
    if (typeTotal == 19)
        return QStringLiteral("/20");
    if (p.typePeriode == 7)
        return QStringLiteral("TB");
    if (p.typePeriode == 9)
        return QStringLiteral("V/N");
    if (typeTotal == 3)
        return {};
    return TexteMaximumOuVide(p.coteTotale);
}

QString MaximumComportement(const Periode &p)
{
    return p.typeComportement == 2 ? QStringLiteral("TB")
           : p.typeComportement == 1 ? TexteMaximumOuVide(p.coteComportement)
                                     : QString();
}

} // namespace

QColor CouleurWindows(int bgr)
{
    // QColor takes red first, so the low byte is read first: 0xFF8000 gives red 0, green 128, blue
    // 255.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QString TexteMaximum(float valeur)
{
    char tampon[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float,
    // and ignores the locale. It adds no final zero, so the length comes from fin.ptr. 12.5
    // becomes "12,5" and 20 stays "20".
    const auto fin = std::to_chars(tampon, tampon + sizeof tampon, valeur);
    return QString::fromLatin1(tampon, int(fin.ptr - tampon)).replace(QLatin1Char('.'), QLatin1Char(','));
}

QList<Colonne> ColonnesPeriode(int typeTotal, const Periode &p, bool periodique)
{
    QList<Colonne> colonnes;
    if (typeTotal == 5)
        colonnes.append({QString(kMaxMatiere), QStringLiteral("Max."), kLargeurCote, {}});
    colonnes.append({QString(kCotationMatiere), ColonneCotationTitre(typeTotal, p.typePeriode), kLargeurCote,
                     ColonneCotationLigne1(typeTotal, p)});
    // Type 16 has this column even when the period has no behaviour grade. Types 11 and 12 never
    // have it: their behaviour maximum goes under "EF" below.
    if (typeTotal == 16)
        colonnes.append({QString(kCotationComportement), QStringLiteral("SE"), kLargeurCote, QStringLiteral("V/N")});
    else if (p.typeComportement != 0 && typeTotal != 11 && typeTotal != 12)
        colonnes.append({QString(kCotationComportement), QStringLiteral("Comp"), kLargeurCote, MaximumComportement(p)});
    if (typeTotal == 3 || typeTotal == 9)
        colonnes.append({QString(kAttitudeTravail), QStringLiteral("A.T."), kLargeurCote,
                         p.typeComportement == 2 ? QStringLiteral("TB") : TexteMaximumOuVide(p.coteComportement)});
    else if (typeTotal == 13)
        colonnes.append({QString(kAttitudeTravail), QStringLiteral("SAV."), kLargeurCote, TexteMaximumOuVide(p.coteTotale)});
    // Period types 2 and 4 have no "EF" column, even for calculation types 11 and 12.
    if ((typeTotal == 11 || typeTotal == 12) && p.typePeriode != 2 && p.typePeriode != 4)
        colonnes.append({QString(kEvaluation), QStringLiteral("EF"), kLargeurCote, MaximumComportement(p)});
    if (periodique) {
        Colonne remarques{QString(kRemarques), QStringLiteral("Commentaires"), kLargeurRemarques, {}};
        remarques.aGauche = true;
        remarques.centre = false;
        colonnes.append(remarques);
    }
    return colonnes;
}

QString TitreTotaux(int typeTotal)
{
    return typeTotal == 3 ? QString() : QStringLiteral("TOTAUX");
}

QList<Colonne> ColonnesTotaux(int typeTotal, int modeleId, bool annuel, bool deliberation)
{
    QList<Colonne> colonnes;
    // The periodic view has no totals at all, so even the deliberation column is left out.
    if (!annuel)
        return colonnes;
    if (typeTotal != 19)
        colonnes.append({QString(kTotalAn), QStringLiteral("Total"), kLargeurTotal, {}});
    // Type 3 keeps only "Total", and type 19 has none of the three. Model 100 loses the percentage
    // but keeps the other two.
    if (typeTotal != 3 && typeTotal != 19)
        colonnes.append({QString(kTotalMax), QStringLiteral("Max"), kLargeurTotal, {}});
    if (typeTotal != 3 && typeTotal != 19 && modeleId != 100)
        colonnes.append({QString(kPourcent), QStringLiteral("%"), kLargeurTotal, {}});
    if (deliberation) {
        Colonne ajourne{QString(kAjourne), QStringLiteral("Ajrn."), kLargeurTotal, {}};
        ajourne.policeBlanche = true;
        colonnes.append(ajourne);
    }
    return colonnes;
}

bool ColonneFermable(const QString &kind, bool derniereDeLaPeriode)
{
    // The kinds are compared by text, so the remarks, attitude and evaluation columns close only
    // when they come last in their period.
    return derniereDeLaPeriode || kind == kMaxMatiere || kind == kCotationMatiere || kind == kCotationComportement;
}

int IndexReference(const QList<Dates> &periodes, TDateTime jour, bool vueProfesseur, int indexOuvertModele)
{
    // The given index is checked against the list, so the result can be used with at() once it is
    // known not to be -1.
    if (vueProfesseur)
        return indexOuvertModele >= 0 && indexOuvertModele < periodes.size() ? indexOuvertModele : -1;
    for (const Dates &p : periodes)
        if (p.debut <= jour && p.fin >= jour)
            return -1;
    int plusRecente = -1;
    // Keeps the latest end date among the periods already over. With periods ended on the 10th and
    // the 20th and a day on the 25th, the second one is taken. The strict comparison keeps the
    // first of two periods that end on the same day.
    for (int i = 0; i < periodes.size(); ++i)
        if (periodes.at(i).fin < jour && (plusRecente < 0 || periodes.at(i).fin > periodes.at(plusRecente).fin))
            plusRecente = i;
    return plusRecente;
}

QList<int> PeriodesAffichees(const QList<Dates> &periodes, TDateTime date, bool vueProfesseur, int reference)
{
    QList<int> gardees;
    // A zero date is no filter: every period is kept, in the teacher view too.
    if (date.IsZero()) {
        for (int i = 0; i < periodes.size(); ++i)
            gardees << i;
        return gardees;
    }
    if (!vueProfesseur)
        for (int i = 0; i < periodes.size(); ++i)
            if (periodes.at(i).debut <= date && periodes.at(i).fin >= date) {
                // Stops at the first match, so two periods that overlap on the date still give a
                // single index.
                gardees << i;
                return gardees;
            }
    // A reference of -1 leaves the list empty, so callers must accept that no period is shown.
    if (reference >= 0 && reference < periodes.size())
        gardees << reference;
    return gardees;
}

bool PeriodeFermee(Vue vue, bool vueProfesseur, bool verrouillage, const Dates &periode, TDateTime jour)
{
    // These two cases come before the lock, which therefore cannot open a period in them.
    // Elsewhere, a period is open when the lock is off.
    if (vue == Vue::Precedent || vueProfesseur)
        return true;
    return verrouillage && !(periode.debut <= jour && periode.fin >= jour);
}

int LargeurRemarques(int anneeScolaire, int largeurGrille, int sommeLargeurs, int nbPeriodes)
{
    if (anneeScolaire < 2020)
        return kLargeurRemarques;
    // With a grid of 1000, columns summing to 600 and two periods, (1000 - 600 - 30) / 2 gives
    // 185, so the width is 435. The floor of one period avoids a division by zero, and a negative
    // remainder never takes the column below its base width.
    const int libre = (largeurGrille - sommeLargeurs - 30) / std::max(nbPeriodes, 1);
    return kLargeurRemarques + std::max(libre, 0);
}

int LimiteRemarques(int anneeScolaire)
{
    return anneeScolaire >= 2020 ? 1000 : 100;
}

QString MessageRefus(const Refus &r)
{
    const QString horsBornes = QStringLiteral("La cote introduite est incorrecte.\r\nLa cote doit être comprise entre 0 et ") +
                               TexteMaximum(r.maximum);
    const QString lettres = QStringLiteral("Les valeurs autorisées sont : TB - B - S - F - I");
    const QString comportement =
        QStringLiteral("La cote introduite est incorrecte. Les valeurs possibles sont : \r\n\r\n") + r.aideComportement;
    // The tests run from the strongest rule to the weakest: a threshold hides the scale of the
    // period type, and the range from 0 to the maximum is given only when no letter or code scale
    // applies.
    if (r.kind == kCotationMatiere) {
        if (r.seuil)
            return QStringLiteral("La cote introduite est incorrecte.");
        if (r.typePeriode == 5)
            return QStringLiteral("Les valeurs autorisées sont : O(ui) ou N(on)");
        if (r.typePeriode == 7)
            return QStringLiteral("Les valeurs autorisées sont : TB - B - F - I");
        if (r.typeTotal == 10 && r.typeMatiereClasse == 1)
            return lettres;
        if (r.typePeriode == 9)
            return QStringLiteral("Les valeurs autorisées sont : V(alidé) - N(on validé) - ECA");
        return horsBornes;
    }
    if (r.kind == kCotationComportement)
        return comportement;
    if (r.kind == kAttitudeTravail)
        return r.typeTotal == 13 ? horsBornes : comportement;
    if (r.kind == kEvaluation) {
        // This is the case where ColonneNonUtilisee sends the grade to this column. It takes
        // letters whatever the behaviour type.
        if (r.typeTotal == 12 && r.typeMatiereClasse == 1 && r.typeMatiere != 6)
            return lettres;
        if ((r.typeTotal == 11 || r.typeTotal == 12) && r.typeComportement == 2)
            return lettres;
        return horsBornes;
    }
    return {};
}

bool ColonneNonUtilisee(int typeTotal, int typeMatiereClasse, int typeMatiere, const QString &kind)
{
    // True means the column takes no value. Outside this one case, both columns stay in use.
    if (typeTotal != 12 || typeMatiereClasse != 1)
        return false;
    if (kind == kCotationMatiere)
        return typeMatiere != 6;
    if (kind == kEvaluation)
        return typeMatiere == 6;
    return false;
}

bool EducateurEnCotationMatiere(int typeTotal, int modeleId)
{
    return typeTotal == 5 || typeTotal == 6 || typeTotal == 11 || typeTotal == 12 || modeleId == 54;
}

bool AUneLigneEducateur(int typeTotal)
{
    return typeTotal != 19;
}

// Adjourned is tested first, so a state with both flags set moves on to deferred alone. The
// results never have both flags set.
Ajournement AjournementSuivant(Ajournement etat)
{
    if (etat.ajourne)
        return {false, true};
    if (etat.differe)
        return {false, false};
    return {true, false};
}

int ImageAjournement(Ajournement etat)
{
    return etat.ajourne ? 14 : etat.differe ? 22 : 15;
}

QString TexteTotalAnnuel(int typeTotal, float seuil, const QString &cumul, float total, float maximum)
{
    // Type 3 without a threshold goes on to the general rule below.
    if (typeTotal == 3 && seuil > 0)
        return cumul;
    if (maximum > 0)
        return EvalNumbers::FormatGeneral(total, 4);
    return {};
}

EtatMenu MenuGrille(Vue vue, bool vueProfesseur, bool bulletinAffiche, int modeleId, int typeTotal,
                    bool reportCompetences)
{
    EtatMenu menu;
    // In the teacher view PeriodeFermee closes each period whatever the lock, so the lock command
    // would change nothing there.
    menu.verrouillageActif = !vueProfesseur;
    menu.recopierVisible = vue == Vue::Precedent;
    menu.supprimerReportVisible =
        bulletinAffiche && (modeleId == 11 || modeleId == 339 || modeleId == 1000) && reportCompetences;
    menu.afficherDatesVisible = bulletinAffiche && (typeTotal == 8 || typeTotal == 15);
    return menu;
}

} // namespace ColonnesBulletin
