/*
 * Turns a pupil's study rows into the texts and nested lines of the history grid, and holds the
 * small rules for typing, changing and deleting such lines. GroupeHistorique sorts the rows by
 * year and has TextesLigneHistorique build each line from the text functions above it. A result
 * travels as text: LibelleResultat turns the code into a label, and DessineResultat later receives
 * only that label and finds its colour again through CouleurResultat in the same table. The
 * functions share constant tables and no changing state, so they can be called in any order.
 */
#include "students/HistoriqueEtudes.h"

#include "core/base/DateRoutines.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <iterator>

namespace {

enum class TTeinteResultat { Vert, Orange, Rouge, Gris };

// An entry carries no code of its own: its place in the table is the code. Code 4 is index 3,
// "AOC" in red. New results must go at the end, because inserting one would shift the meaning of
// the codes after it.
struct TResultatHistorique
{
    const char *libelle; // UTF-8
    TTeinteResultat teinte;
};

// By TYPE_RESULTAT, from 1.
constexpr TResultatHistorique kResultatsHistorique[] = {
    {"AOA", TTeinteResultat::Vert},        {"AOB", TTeinteResultat::Orange},
    {"AJO", TTeinteResultat::Gris},        {"AOC", TTeinteResultat::Rouge},
    {"2C", TTeinteResultat::Vert},         {"1S", TTeinteResultat::Orange},
    {"2S", TTeinteResultat::Orange},       {"1C", TTeinteResultat::Vert},
    {"2DIF", TTeinteResultat::Vert},       {"3FS", TTeinteResultat::Orange},
    {"CE1D", TTeinteResultat::Vert},       {"2DIFC", TTeinteResultat::Orange},
    {"C3D", TTeinteResultat::Orange},      {"2CPIA", TTeinteResultat::Vert},
    {"3SDO", TTeinteResultat::Orange},     {"CEFA", TTeinteResultat::Orange},
    {"CEB", TTeinteResultat::Vert},        {"3TQ/P", TTeinteResultat::Orange},
    {"3SD/P", TTeinteResultat::Orange},    {"A.I.E.O", TTeinteResultat::Orange},
    {"A.I.E.S.", TTeinteResultat::Orange}, {"Attest. freq.", TTeinteResultat::Rouge},
    {"Eprv", TTeinteResultat::Orange},     {"ARéo", TTeinteResultat::Rouge},
    {"C2D", TTeinteResultat::Orange},      {"Rap. compét.", TTeinteResultat::Rouge},
    {"DFPC", TTeinteResultat::Rouge},      {"6e", TTeinteResultat::Vert},
    {"Der.5e", TTeinteResultat::Rouge},    {"Eprv", TTeinteResultat::Gris},
};
constexpr int kNbResultatsHistorique = int(std::size(kResultatsHistorique));

// Gris leaves the switch and shares the final return, so a value outside the enumeration also
// comes out grey.
QColor CouleurTeinteHistorique(TTeinteResultat teinte)
{
    switch (teinte) {
    case TTeinteResultat::Vert:
        return QColor(0x00, 0x80, 0x00);
    case TTeinteResultat::Orange:
        return QColor(0xFF, 0x80, 0x00);
    case TTeinteResultat::Rouge:
        return QColor(0xFF, 0x00, 0x00);
    case TTeinteResultat::Gris:
        break;
    }
    return QColor(0x80, 0x80, 0x80);
}

const char *const kNiveauxHistorique[] = {"1re", "2e", "3e", "4e", "5e", "6e", "7e", "8e", "9e", "10e"};
const char *const kTypesEnseignementHistorique[] = {
    "G", "P", "TQ", "TTR", "CEFA", "Commune", "Compl.", "Diff.", "Diff. Compl.", "maternelle", "primaire"};

// Taking the array by reference lets the compiler supply its length, so the bound follows the
// list. Ranks start at 1: with the levels, 3 gives "3e", while 0 and 11 give an empty text.
template <std::size_t N> QString LibelleParRangHistorique(const char *const (&liste)[N], int rang)
{
    return rang >= 1 && rang <= int(N) ? QString::fromUtf8(liste[rang - 1]) : QString();
}

bool MemeJourHistorique(TDateTime a, TDateTime b)
{
    return a.ToDate() == b.ToDate();
}

} // namespace

const std::array<QString, kNbColonnesHistorique> &TitresColonnesHistorique()
{
    // The order must follow TColonneHistorique, since columns are found by index. A caption left
    // out would still compile and leave the last column untitled.
    static const std::array<QString, kNbColonnesHistorique> titres = {
        QStringLiteral("Année Scolaire"),  QStringLiteral("Année d'étude"), QStringLiteral("Option"),
        QStringLiteral("Classe"),          QStringLiteral("Grille"),        QStringLiteral("Date d'entrée"),
        QStringLiteral("Date de sortie"),  QStringLiteral("Résultat"),      QStringLiteral("Historique"),
        QStringLiteral("DateModification")};
    return titres;
}

QString TexteAnneeScolaire(int annee)
{
    return QString::number(annee) + QLatin1Char('-') + QString::number(annee + 1);
}

QString TexteAnneeEtude(const tEtudeEleve &etude)
{
    // The class code is tested before level and type, so these special classes hide both. The
    // comparisons are exact, inner spaces and case included; only outer blanks are dropped.
    const QString code = etude.CLASSE_CODE.trimmed();
    if (code == QLatin1String("DASPA"))
        return QStringLiteral("DASPA");
    if (code == QLatin1String("FORME 3"))
        return QStringLiteral("Forme 3");
    if (code == QLatin1String("1 D3 3C TQ") || code == QLatin1String("1 D3 3C P") ||
        code == QLatin1String("R D3 3 C P"))
        return QStringLiteral("C3D");
    // A missing part leaves no stray space.
    const QString texte = LibelleParRangHistorique(kNiveauxHistorique, etude.NIVEAU) + QLatin1Char(' ') +
                          LibelleParRangHistorique(kTypesEnseignementHistorique, etude.TYPE_ENSEIGNEMENT);
    // Level 3 with type 1 gives "3e G"; level 0 with type 1 gives " G", trimmed to "G"; two
    // unknown ranks leave an empty text.
    return texte.trimmed();
}

QString TexteDateEntree(const tEtudeEleve &etude)
{
    // Shows the later of the two dates: a pupil who changed class after enrolling gets the day of
    // the change. A zero class date is ignored.
    TDateTime entree = etude.INSCRIPTION_DATE;
    if (!etude.DATE_INS_CLASSE.IsZero() && etude.DATE_INS_CLASSE.Value() > entree.Value())
        entree = etude.DATE_INS_CLASSE;
    return FormatDateShort(entree);
}

QString TexteDateSortie(const tEtudeEleve &etude, bool ligneHaute)
{
    if (etude.DATE_SORTIE.IsZero())
        return QString();
    // A line under the year's top one that left on its first day was a
    // passing row: its last change tells when it was closed.
    if (ligneHaute || !MemeJourHistorique(etude.DATE_SORTIE, etude.INSCRIPTION_DATE))
        return FormatDateShort(etude.DATE_SORTIE);
    // For a row entered and left on 1 September and last changed on 15 October, a lower line shows
    // 15 October, where a top line would show 1 September.
    return FormatDateShort(etude.DATE_MAJ);
}

QString LibelleResultat(int typeResultat)
{
    if (typeResultat < 1 || typeResultat > kNbResultatsHistorique)
        return QString();
    return QString::fromUtf8(kResultatsHistorique[typeResultat - 1].libelle);
}

bool CouleurResultat(const QString &texte, QColor &couleur)
{
    // The first match wins, which matters for "Eprv": it stands at codes 23 (orange) and 30
    // (grey), so both are shown in orange. On false, `couleur` is left untouched and the caller
    // must choose one.
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return false;
    for (const TResultatHistorique &r : kResultatsHistorique)
        if (t == QString::fromUtf8(r.libelle)) {
            couleur = CouleurTeinteHistorique(r.teinte);
            return true;
        }
    return false;
}

std::array<QString, kNbColonnesHistorique> TextesLigneHistorique(const tEtudeEleve &etude, bool ligneHaute)
{
    std::array<QString, kNbColonnesHistorique> t;
    if (ligneHaute)
        t[kColAnneeScolaire] = TexteAnneeScolaire(etude.ANNEE_SCOLAIRE);
    t[kColAnneeEtude] = TexteAnneeEtude(etude);
    t[kColOption] = etude.DESCRIPTIF;
    const QString classe = etude.CLASSE_CODE + QLatin1Char(' ') + etude.SOUS_CLASSE;
    t[kColClasse] = classe.trimmed();
    t[kColGrille] = etude.GRILLE_CODE;
    t[kColDateEntree] = TexteDateEntree(etude);
    t[kColDateSortie] = TexteDateSortie(etude, ligneHaute);
    t[kColResultat] = LibelleResultat(etude.TYPE_RESULTAT);
    t[kColHistorique] = etude.FLG_HISTORIQUE != 0 ? QStringLiteral("1") : QString();
    t[kColDateModification] = etude.DATE_MAJ.IsZero() ? QString()
                                                      : FormatDateShort(etude.DATE_MAJ) + QLatin1Char(' ') +
                                                            FormatTimeLong(etude.DATE_MAJ);
    return t;
}

QList<TLigneHistorique> GroupeHistorique(const QList<tEtudeEleve> &rows)
{
    // Each year once, even when its rows are not side by side in the loaded
    // order (a year entered by hand dated between two others).
    QList<int> annees;
    QHash<int, QList<const tEtudeEleve *>> parAnnee;
    for (const tEtudeEleve &e : rows) {
        // This test must come before the access below, because operator[] creates the missing
        // entry and the year would then never be listed.
        if (!parAnnee.contains(e.ANNEE_SCOLAIRE))
            annees.append(e.ANNEE_SCOLAIRE);
        // Only addresses are kept here; they point into `rows`, which stays unchanged until the
        // lines have been built.
        parAnnee[e.ANNEE_SCOLAIRE].append(&e);
    }
    auto ligne = [](const tEtudeEleve &e, bool haute) {
        TLigneHistorique l;
        // The line takes its own copy of the row, so the result does not depend on the loaded
        // list.
        l.Etude = e;
        l.Textes = TextesLigneHistorique(e, haute);
        l.Integree = !e.DATE_INTEGRATION.IsZero();
        return l;
    };
    QList<TLigneHistorique> lignes;
    for (int annee : annees) {
        const QList<const tEtudeEleve *> &annuelles = parAnnee[annee];
        TLigneHistorique haut = ligne(*annuelles.last(), true);
        // The signed index matters: a year with one row starts at -1 and skips the loop. Rows
        // loaded as A, B, C give C on top, then B and A under it.
        for (qsizetype i = annuelles.size() - 2; i >= 0; --i)
            haut.Enfants.append(ligne(*annuelles[i], false));
        lignes.append(std::move(haut));
    }
    return lignes;
}

void DessineResultat(QPainter &canvas, const QRect &rectangle, const QString &texte, const QPalette &palette)
{
    if (texte.trimmed().isEmpty())
        return;
    // Font and pen are changed below, so the painter's state is saved for the cells drawn after
    // this one.
    canvas.save();
    QColor couleur;
    QFont police = canvas.font();
    if (CouleurResultat(texte, couleur)) {
        police.setBold(true);
    } else {
        couleur = palette.color(QPalette::Text);
        police.setBold(false);
    }
    // Covers whatever the caller painted in the cell, a selection background included; the empty
    // text has already returned before this.
    canvas.fillRect(rectangle, palette.color(QPalette::Base));
    canvas.setFont(police);
    canvas.setPen(couleur);
    canvas.drawText(rectangle.adjusted(2, 0, -2, 0), Qt::AlignCenter, texte);
    canvas.restore();
}

QString VerifieAnneeHistorique(const QString &texte, int &annee)
{
    const QString t = texte.trimmed();
    // Testing the characters against '0' to '9' also refuses signs and the digits of other
    // scripts. " 2019 " gives 2019 and "19" is refused, leaving `annee` as it was.
    bool chiffres = t.size() == 4;
    for (QChar c : t)
        chiffres = chiffres && c >= u'0' && c <= u'9';
    if (!chiffres)
        return QStringLiteral("L'année scolaire doit être une année de quatre chiffres (par exemple 2019).");
    annee = t.toInt();
    return QString();
}

QString RefusSuppressionHistorique(bool historique, bool avecDateSortie, int anneeLigne, int anneeCourante)
{
    if (!historique && !avecDateSortie)
        return QStringLiteral("Vous ne pouvez effacer que les lignes relatives aux études dans un autre "
                              "établissement ou une ligne contenant une date de sortie.");
    // Applies even to a line that passed the first test: with 2024 as the current year, a 2023
    // line is refused although it has an exit date, while 2024 and 2025 pass.
    if (anneeLigne < anneeCourante)
        return QStringLiteral(
            "Vous ne pouvez effacer que les lignes relatives aux études de l'année en cours.");
    return QString();
}

QString RefusModificationHistorique(int anneeLigne, int anneeCourante)
{
    if (anneeLigne < anneeCourante)
        return QStringLiteral(
            "Vous ne pouvez modifier que les lignes relatives aux études de l'année en cours.");
    return QString();
}
