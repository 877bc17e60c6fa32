/*
 * Builds the report-card grid of a class in memory, then the texts printed with it.
 * ListePeriodesClasse offers the periods, and the index chosen there selects the period
 * ConstruitGrille reads for its columns. ConstruitGrille fills the pupil rows from the cards and
 * appends three summary rows with empty subject cells; CalculeResumes must run after it to fill
 * them from the cell texts. The grid holds plain pointers to pupils, subjects and card lines, so
 * these must outlive it.
 */
#include "pedagogy/BulletinClasse.h"

#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <cmath>

namespace BulletinClasse {

namespace {

const QString kPrefixeMatiereBc = QStringLiteral("COTATION_MATIERE");

// Marks that are codes or letters, never numbers of the average.
const QStringList &CodesNonComptesBc()
{
    // Built once and kept in capitals, so a mark must be upper-cased before it is looked up here.
    static const QStringList codes{QStringLiteral("O"),  QStringLiteral("N"),  QStringLiteral("NC"),
                                   QStringLiteral("CM"), QStringLiteral("TB"), QStringLiteral("B"),
                                   QStringLiteral("S"),  QStringLiteral("F"),  QStringLiteral("I"),
                                   QStringLiteral("A"),  QStringLiteral("C"),  QStringLiteral("D")};
    return codes;
}

// Turns a card that throws an Exception into a null one, so that a single unreadable pupil does
// not stop a loop over the class.
TBulletinEleve *CarteBc(TEleve *eleve)
{
    try {
        return eleve ? eleve->GetBulletin() : nullptr;
    } catch (const Exception &) {
        return nullptr;
    }
}

// Accepts a null card and an index out of range, both giving null; callers can therefore pass the
// result of CarteBc and an index of -1 straight in.
TBulletinElevePeriode *PeriodeBc(TBulletinEleve *carte, int index)
{
    if (!carte || index < 0)
        return nullptr;
    TBulletinElevePeriodes *periodes = carte->GetPeriodes();
    return index < periodes->Count() ? periodes->GetItem(index) : nullptr;
}

TMatiere *MatiereBc(const TBulletinEleveMatiere *ligne)
{
    return ligne && ligne->MatiereClasse ? ligne->MatiereClasse->Matiere : nullptr;
}

// Subjects are compared by address, not by label: lines of two pupils share a column only when
// both lead to the same TMatiere object. A line without a subject gives -1, like a subject without
// a column.
int ColonneMatiereBc(const TGrilleClasse &grille, const TMatiere *matiere)
{
    if (!matiere)
        return -1;
    for (int c = 0; c < grille.Colonnes.size(); ++c)
        if (grille.Colonnes[c].Type == TTypeColonne::Matiere && grille.Colonnes[c].Matiere == matiere)
            return c;
    return -1;
}

int ColonneTypeBc(const TGrilleClasse &grille, TTypeColonne type)
{
    for (int c = 0; c < grille.Colonnes.size(); ++c)
        if (grille.Colonnes[c].Type == type)
            return c;
    return -1;
}

QString PourcentageBc(double valeur)
{
    return EvalNumbers::FormatGeneral(valeur, 3) + QLatin1Char('%');
}

// "0.##": up to two decimals, ties away from zero, decimal comma.
QString DeuxDecimalesBc(double valeur)
{
    // The work is done on whole hundredths so that the rounding happens once: 7.5 becomes 750,
    // split into 7 and 50, and ends as "7,5".
    const qint64 centiemes = RoundHalfUp(valeur * 100);
    const qint64 absolu = centiemes < 0 ? -centiemes : centiemes;
    QString texte = QString::number(absolu / 100);
    const qint64 reste = absolu % 100;
    if (reste != 0) {
        // The padding to two digits keeps a leading zero: 1205 hundredths leave 5, written "05",
        // hence "12,05" and not "12,5". The loop below then drops trailing zeros only, and it
        // cannot empty the text because the remainder is not zero.
        QString decimales = QStringLiteral("%1").arg(reste, 2, 10, QLatin1Char('0'));
        while (decimales.endsWith(QLatin1Char('0')))
            decimales.chop(1);
        texte += QChar(kDecimalSeparator) + decimales;
    }
    // The sign comes from the rounded value, so a tiny negative that rounds to zero shows no
    // minus.
    return centiemes < 0 ? QLatin1Char('-') + texte : texte;
}

} // namespace

// One pass keeps two candidates: the nearest end date from today on, and the latest end date of
// all as a fallback. With ends on 31 October, 31 December and 30 June, 15 November gives index 1,
// and the following 1 July gives index 2.
int IndexPeriodeDuJour(const QList<TDateTime> &fins, TDateTime aujourdhui)
{
    const QDate jour = aujourdhui.ToDate();
    int prochaine = -1;
    int derniere = -1;
    for (int i = 0; i < fins.size(); ++i) {
        const QDate fin = fins[i].ToDate();
        // A period ending today still counts as running. Invalid dates are kept out here, or they
        // could be picked as the nearest end.
        if (fin.isValid() && fin >= jour) {
            // The strict comparison leaves the first entry in place when two periods end on the
            // same day.
            if (prochaine < 0 || fin < fins[prochaine].ToDate())
                prochaine = i;
        }
        if (derniere < 0 || fin > fins[derniere].ToDate())
            derniere = i;
    }
    return prochaine >= 0 ? prochaine : derniere;
}

TListePeriodes ListePeriodesClasse(TClasse *classe, const QString &libelleMemorise, TDateTime aujourdhui)
{
    TListePeriodes liste;
    if (!classe)
        return liste;
    for (int i = 0; i < classe->NbEleves(); ++i) {
        TBulletinEleve *carte = CarteBc(classe->GetEleve(i));
        if (!carte)
            continue;
        // Filled in step with the labels, so that an index found in the dates is also valid for
        // Libelles and Maxima.
        QList<TDateTime> fins;
        try {
            TBulletinElevePeriodes *periodes = carte->GetPeriodes();
            for (int p = 0; p < periodes->Count(); ++p) {
                TBulletinElevePeriode *periode = periodes->GetItem(p);
                liste.Libelles << periode->GetLibelle();
                liste.Maxima << periode->GetCoteTotale();
                fins << periode->GetDateFin();
            }
        } catch (const Exception &) {
            // The failure may come after some periods were added; starting afresh keeps them from
            // mixing with those of the next pupil's card.
            liste = TListePeriodes();
            continue;
        }
        // The first card read to its end settles the list, even if it has no period: Trouvee is
        // then true while Index stays -1.
        liste.Trouvee = true;
        if (!libelleMemorise.isEmpty()) {
            liste.Index = int(liste.Libelles.indexOf(libelleMemorise));
            if (liste.Index < 0 && !liste.Libelles.isEmpty())
                liste.Index = 0;
        } else {
            liste.Index = IndexPeriodeDuJour(fins, aujourdhui);
        }
        return liste;
    }
    return liste;
}

TTypeColonne TypeColonneCategorie(int typeMatiere)
{
    // Any value other than 1 and 2 falls into the general courses, not just 0.
    switch (typeMatiere) {
    case 1:
        return TTypeColonne::CoursTechnique;
    case 2:
        return TTypeColonne::CoursPratique;
    default:
        return TTypeColonne::CoursGeneraux;
    }
}

bool ModeleACategories(int typeTotal, int modeleId)
{
    return typeTotal == 2 || (typeTotal == 6 && modeleId == 33);
}

QString TexteMaximum(float maximum)
{
    return FloatToStr(static_cast<double>(maximum));
}

QString TexteSeuilEchec(float maximum)
{
    // Written as a negation so that NaN, for which every comparison is false, also gives "1". A
    // maximum of 25 gives 12,5.
    if (!(maximum > 0) || !std::isfinite(maximum))
        return QStringLiteral("1");
    return FloatToStr(static_cast<double>(maximum) / 2);
}

// Decides from the text alone, as the grid keeps no numeric mark. A text accepted here may still
// not be a number; CalculeResumes drops those when it parses them.
bool CelluleComptee(const QString &texte, bool annuel, TEcole *ecole)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return false;
    const QString majuscules = t.toUpper();
    // The annual view returns before the school's own codes are asked for, so `ecole` plays no
    // part in it. In the period view a null school just skips that test.
    if (annuel)
        return majuscules != QLatin1String("NC") && majuscules != QLatin1String("CM");
    if (ecole && ecole->IsCodeNC(t))
        return false;
    return !CodesNonComptesBc().contains(majuscules);
}

QString FormatResume(TResume resume, const QList<double> &valeurs)
{
    if (valeurs.isEmpty())
        return QString();
    switch (resume) {
    case TResume::Moyenne: {
        double somme = 0;
        for (double v : valeurs)
            somme += v;
        // Only the mean is rounded to a whole number: 12, 14 and 15 average 13.67 and show "14".
        // The division needs the early return above for an empty list.
        return QString::number(RoundHalfUp(somme / valeurs.size()));
    }
    case TResume::Minimum: {
        // 999 stands for "nothing found yet" and is larger than the marks expected; if it is still
        // there at the end the cell stays blank. The maximum works the same way with -1.
        double minimum = 999;
        for (double v : valeurs)
            minimum = std::min(minimum, v);
        return minimum == 999 ? QString() : DeuxDecimalesBc(minimum);
    }
    case TResume::Maximum: {
        double maximum = -1;
        for (double v : valeurs)
            maximum = std::max(maximum, v);
        return maximum == -1 ? QString() : DeuxDecimalesBc(maximum);
    }
    }
    return QString();
}

// Works in two passes because the rows need the final number of columns: the first collects the
// subjects, the second fills one cell per column. Without a class the result has the name column
// only and no summary rows, so NbEleves is 0 and there is no row to index.
TGrilleClasse ConstruitGrille(TClasse *classe, int indexPeriode, float maximumPeriode, bool annuel,
                              bool avecSortis)
{
    TGrilleClasse grille;
    grille.Annuel = annuel;
    grille.Maximum = annuel ? QStringLiteral("100") : TexteMaximum(maximumPeriode);
    grille.Colonnes << TColonne{TTypeColonne::Eleve, nullptr, QString(), QString(), 150};
    if (!classe)
        return grille;

    QList<TEleve *> eleves;
    for (int i = 0; i < classe->NbEleves(); ++i) {
        TEleve *e = classe->GetEleve(i);
        // Pupils who left are filtered once here; those kept by `avecSortis` are passed over again
        // below when columns are collected.
        if (e && (!e->FlgSortie || avecSortis))
            eleves << e;
    }

    // Columns: the subjects in the order met among the pupils still there.
    for (TEleve *e : eleves) {
        if (e->FlgSortie)
            continue;
        TBulletinEleve *carte = CarteBc(e);
        TBulletinElevePeriode *periode = PeriodeBc(carte, indexPeriode);
        if (!periode)
            continue;
        TBulletinEleveMatieres *lignes = periode->GetMatieres();
        for (int l = 0; l < lignes->Count(); ++l) {
            TMatiere *matiere = MatiereBc(lignes->GetItem(l));
            // The search in the columns already added is what keeps each subject to one column.
            if (!matiere || ColonneMatiereBc(grille, matiere) >= 0)
                continue;
            grille.Colonnes << TColonne{TTypeColonne::Matiere, matiere, kPrefixeMatiereBc,
                                        matiere->LIBELLE_OFFICIEL, 35};
            const TModeleBulletin *modele = carte->GetModeleBulletin();
            if (modele && ModeleACategories(modele->TYPE_TOTAL, modele->Id))
                grille.AvecCategories = true;
        }
    }
    // The category columns wait until all cards are seen, so that they follow the last subject
    // instead of landing between two of them.
    if (grille.AvecCategories) {
        grille.Colonnes << TColonne{TTypeColonne::CoursGeneraux, nullptr, QStringLiteral("% Cours généraux"),
                                    QStringLiteral("% Cours gén."), 40};
        grille.Colonnes << TColonne{TTypeColonne::CoursTechnique, nullptr,
                                    QStringLiteral("% Cours technique"), QStringLiteral("% Cours tech."), 40};
        grille.Colonnes << TColonne{TTypeColonne::CoursPratique, nullptr, QStringLiteral("% Cours pratique"),
                                    QStringLiteral("% Cours prat."), 40};
    }
    grille.Colonnes << TColonne{TTypeColonne::Echecs, nullptr, QStringLiteral("ECHEC"),
                                QStringLiteral("Echecs"), 35};
    grille.Colonnes << TColonne{TTypeColonne::Total, nullptr, QStringLiteral("% Total Annuel"),
                                QStringLiteral("% Total"), 40};

    // Both columns were added unconditionally above, so neither index can be -1.
    const int colEchecs = ColonneTypeBc(grille, TTypeColonne::Echecs);
    const int colTotal = ColonneTypeBc(grille, TTypeColonne::Total);
    const TTypeColonne categories[] = {TTypeColonne::CoursGeneraux, TTypeColonne::CoursTechnique,
                                       TTypeColonne::CoursPratique};
    for (TEleve *e : eleves) {
        TRangee rangee;
        rangee.Eleve = e;
        rangee.Nom = e->GetNomPrenom();
        rangee.Cellules.resize(grille.Colonnes.size());
        rangee.Cellules[0].Texte = rangee.Nom;
        try {
            TBulletinEleve *carte = CarteBc(e);
            // Annual figures are asked of the card lines themselves, and the lines of the first
            // period serve as the way to reach them.
            TBulletinElevePeriode *periode = PeriodeBc(carte, annuel ? 0 : indexPeriode);
            if (periode) {
                TBulletinEleveMatieres *lignes = periode->GetMatieres();
                for (int l = 0; l < lignes->Count(); ++l) {
                    TBulletinEleveMatiere *ligne = lignes->GetItem(l);
                    const int c = ColonneMatiereBc(grille, MatiereBc(ligne));
                    // A line whose subject brought no column is left out, for instance one that
                    // only a pupil who left has.
                    if (c < 0)
                        continue;
                    TCellule &cellule = rangee.Cellules[c];
                    cellule.Ligne = ligne;
                    if (annuel) {
                        ligne->GetPourcentageAnnuelTexte(cellule.Texte);
                        cellule.Echec = ligne->IsEchecAnnuel();
                    } else {
                        ligne->GetCoteFormatee(cellule.Texte);
                        cellule.Echec = ligne->IsEchec();
                    }
                }
                const int echecs = annuel ? carte->GetNbEchecs() : periode->GetNbEchecs();
                // Zero failures leave the cell blank rather than showing "0".
                if (echecs > 0) {
                    rangee.Cellules[colEchecs].Texte = QString::number(echecs);
                    rangee.Cellules[colEchecs].Echec = true;
                }
                bool avecPourcentage = false;
                if (annuel) {
                    const float pourcentage = carte->GetPourcentageAnnuel();
                    // An annual percentage of 0 is taken as no result, and the total stays blank.
                    avecPourcentage = pourcentage != 0;
                    if (avecPourcentage)
                        rangee.Cellules[colTotal].Texte = PourcentageBc(pourcentage);
                } else {
                    periode->GetPourcentageTexte(rangee.Cellules[colTotal].Texte);
                    avecPourcentage = !rangee.Cellules[colTotal].Texte.isEmpty();
                }
                // Without a total the category cells stay blank too, instead of showing
                // percentages for a pupil with no result. The grid flag must be tested as well:
                // without it those columns do not exist and the lookup below would give -1.
                if (avecPourcentage && grille.AvecCategories)
                    for (int k = 0; k < 3; ++k) {
                        const float p =
                            annuel ? carte->GetPourcentageType(k) : periode->GetPourcentageTypeMatiere(k);
                        rangee.Cellules[ColonneTypeBc(grille, categories[k])].Texte = PourcentageBc(p);
                    }
            }
        } catch (const Exception &) {
            // A card that cannot be read keeps an empty row.
            for (int c = 1; c < rangee.Cellules.size(); ++c)
                rangee.Cellules[c] = TCellule();
        }
        grille.Rangees << rangee;
    }
    // Taken before the summary rows are added, so it is both the number of pupils and the index of
    // the first summary row.
    grille.NbEleves = int(grille.Rangees.size());
    // CalculeResumes writes by position and relies on this order: average, minimum, maximum.
    for (const char *titre : {"Moyenne / ", "Minimum / ", "Maximum / "}) {
        TRangee resume;
        resume.Nom = QLatin1String(titre) + grille.Maximum;
        resume.Cellules.resize(grille.Colonnes.size());
        resume.Cellules[0].Texte = resume.Nom;
        grille.Rangees << resume;
    }
    return grille;
}

// Expects a grid with its three summary rows in place after the pupils. It rewrites only their
// subject cells, from the pupil rows alone, so calling it again gives the same result.
void CalculeResumes(TGrilleClasse &grille, TEcole *ecole)
{
    // The first subject column serves below to find a pupil's period. It stays -1 only when there
    // are no subject columns, and then the loop never uses it.
    int premiere = -1;
    for (int c = 0; c < grille.Colonnes.size() && premiere < 0; ++c)
        if (grille.Colonnes[c].Type == TTypeColonne::Matiere)
            premiere = c;
    for (int c = 0; c < grille.Colonnes.size(); ++c) {
        if (grille.Colonnes[c].Type != TTypeColonne::Matiere)
            continue;
        QList<double> valeurs;
        for (int r = 0; r < grille.NbEleves; ++r) {
            const QString texte = grille.Rangees[r].Cellules[c].Texte;
            if (!CelluleComptee(texte, grille.Annuel, ecole))
                continue;
            if (!grille.Annuel) {
                // A period of type 9 ends the column's scan.
                const TBulletinEleveMatiere *premiereLigne = grille.Rangees[r].Cellules[premiere].Ligne;
                // Values gathered from the rows above are kept and still summarised. The test
                // comes after the one on the cell's text, so a row whose cell is not counted does
                // not end the scan.
                if (premiereLigne && premiereLigne->Periode && premiereLigne->Periode->GetTypePeriode() == 9)
                    break;
            }
            double v = 0;
            // Text that does not parse as a number is left out of all three summaries.
            if (TryStrToFloat(texte.trimmed(), v))
                valeurs << v;
        }
        const int base = grille.NbEleves;
        grille.Rangees[base].Cellules[c].Texte = FormatResume(TResume::Moyenne, valeurs);
        grille.Rangees[base + 1].Cellules[c].Texte = FormatResume(TResume::Minimum, valeurs);
        grille.Rangees[base + 2].Cellules[c].Texte = FormatResume(TResume::Maximum, valeurs);
    }
}

QString RemarquesEleve(TEleve *eleve, int indexPeriode, const TGrilleClasse &grille)
{
    QString texte = QStringLiteral("\n");
    try {
        TBulletinElevePeriode *periode = PeriodeBc(CarteBc(eleve), indexPeriode);
        if (!periode)
            return texte;
        TBulletinEleveMatieres *lignes = periode->GetMatieres();
        for (int l = 0; l < lignes->Count(); ++l) {
            const TBulletinEleveMatiere *ligne = lignes->GetItem(l);
            if (ColonneMatiereBc(grille, MatiereBc(ligne)) < 0)
                continue;
            const QString remarque = ligne->GetRemarques().trimmed();
            if (remarque.isEmpty())
                continue;
            // The remark is trimmed only to test for blank; the printed text keeps its own spaces
            // and line breaks. If reading a later line throws, the remarks gathered so far are
            // still returned.
            texte += ligne->GetLibelleMatiere() + QStringLiteral(" : ") + ligne->GetRemarques() +
                     QLatin1Char('\n');
        }
    } catch (const Exception &) {
    }
    return texte;
}

// With no period chosen the maximum is empty and the threshold is "1". A chosen period with a
// maximum of 20 gives "20" and "10".
TVariablesImpression VariablesImpression(bool annuel, const QString &libellePeriode, float maximumPeriode,
                                         bool periodeChoisie)
{
    if (annuel)
        return {QStringLiteral("Total Annuel"), QStringLiteral("100"), QStringLiteral("50")};
    return {libellePeriode, periodeChoisie ? TexteMaximum(maximumPeriode) : QString(),
            periodeChoisie ? TexteSeuilEchec(maximumPeriode) : QStringLiteral("1")};
}

} // namespace BulletinClasse
