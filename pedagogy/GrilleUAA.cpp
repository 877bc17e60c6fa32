/*
 * Picks the unit and company-evaluation grids that a report-card model calls for, fills the unit
 * grid's cells, checks typed entries and stores them in the pupil's lists. The number returned by
 * ModeleEleve is what ModeleGrille and EvaluationEntreprise take, and the resulting Mode selects
 * the allowed answers and the messages. The Valide functions only judge text, while the Enregistre
 * functions store what they are given without checking it, so validation has to come first.
 * Storing finds or creates the row, adds it to the pupil's list and saves that list at once.
 */
#include "pedagogy/GrilleUAA.h"

#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "internships/Class_EvaluationsStages.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <initializer_list>

namespace GrilleUAA {

namespace {

// Models that share the same captions and answer mode. The mode ends up in TModeleGrille::Mode,
// where 0 means no grid, so a line here needs 1 or 2.
struct TLigneTableUAA
{
    std::initializer_list<int> modeles;
    const char16_t *entete;
    const char16_t *ligne;
    int mode;
};

// Read in order: a model listed twice takes its last line.
const TLigneTableUAA kTableUAA[] = {
    {{511, 514, 521, 524, 527, 339}, u"UAA N°", u"O - N", 1},
    {{527, 528}, u"UQ N°", u"O - N", 1},
    {{1004, 1007, 1009}, u"UAA N°", u"A / NA", 2},
    {{510, 513, 520, 523, 1003, 1006, 1010}, u"EAC N°", u"A/NA", 2},
};

// Takes the positive answer of either mode, since Cellules is not told which mode applies. The
// comparison is case-sensitive and so relies on answers being stored in upper case.
bool ReponseObtenueUAA(const QString &reponse)
{
    return reponse == QLatin1String("O") || reponse == QLatin1String("A");
}

// A row created here carries only its unit number and is not yet in the pupil's list. The caller
// must hand it to SauveUnite, which adds it.
TEvaluationQualification *LigneUnite(TEleve &eleve, int unite)
{
    TEvaluationsQualifications *annee = eleve.GetEvaluationsQualifications();
    TEvaluationQualification *ligne = annee->FindByNum(unite);
    if (!ligne) {
        ligne = new TEvaluationQualification;
        ligne->EVALUATION_NUM = unite;
    }
    return ligne;
}

TEvaluationQualification *SauveUnite(TEleve &eleve, TEvaluationQualification *ligne)
{
    TEvaluationsQualifications *annee = eleve.GetEvaluationsQualifications();
    annee->Add(ligne);
    annee->Save();
    return ligne;
}

} // namespace

// The loops run on after a match, which is what lets a later line win: 527 first receives "UAA N°"
// and ends with "UQ N°". An unlisted model, 0 included, leaves Mode at 0, so Visible() is false.
TModeleGrille ModeleGrille(int modeleId)
{
    TModeleGrille g;
    for (const TLigneTableUAA &l : kTableUAA)
        for (int m : l.modeles)
            if (m == modeleId)
                g = {QString::fromUtf16(l.entete), QString::fromUtf16(l.ligne), l.mode};
    return g;
}

bool EvaluationEntreprise(int modeleId)
{
    for (int m : {513, 514, 523, 524, 526, 528})
        if (m == modeleId)
            return true;
    return false;
}

int ModeleEleve(TEleve &eleve)
{
    TBulletinEleve *carte = nullptr;
    try {
        // Only a missing card is turned into 0; ENoModeleBulletinAssigned passes through to the
        // caller.
        carte = eleve.GetBulletin();
    } catch (const ENoBulletinEleve &) {
        return 0;
    }
    const TModeleBulletin *modele = carte ? carte->GetModeleBulletin() : nullptr;
    return modele ? modele->Id : 0;
}

std::array<TCelluleUnite, kColonnesUnites> Cellules(const TEvaluationsQualifications *annee,
                                                    const TEvaluationsQualifications *precedente)
{
    std::array<TCelluleUnite, kColonnesUnites> cellules;
    // Last year is read first so that this year's row replaces it. The replacement covers the
    // whole cell: a row of this year with an empty answer still hides last year's answer and date.
    for (const TEvaluationsQualifications *liste : {precedente, annee}) {
        if (!liste)
            continue;
        for (int c = 0; c < kColonnesUnites; ++c) {
            // Two neighbouring columns read the same row: columns 4 and 5 both give unit 3, the
            // first showing COTE and the second COTE_REMEDIATION. They also share DATE_OBTENTION,
            // which appears only under the column whose answer is positive.
            TEvaluationQualification *ligne = liste->FindByNum(UniteColonne(c));
            if (!ligne)
                continue;
            TCelluleUnite &cellule = cellules[c];
            cellule.Ligne = ligne;
            cellule.Reponse = ColonneRemediation(c) ? ligne->COTE_REMEDIATION : ligne->COTE;
            cellule.Date = ReponseObtenueUAA(cellule.Reponse) && ligne->DATE_OBTENTION.Value() > 0
                               ? FormatDateShort(ligne->DATE_OBTENTION)
                               : QString();
        }
    }
    return cellules;
}

QString MessageReponses(int mode)
{
    return mode == 2 ? QStringLiteral("Les valeurs autorisées sont : A (Acquis) - NA (Non Acquis)")
                     : QStringLiteral("Les valeurs autorisées sont : O(ui) - N(on)");
}

QString MessageDateSansReponse(int mode)
{
    return mode == 2
               ? QStringLiteral("Une date d'obtention n'est possible que si l'élève a obtenu une EAC.\r\n"
                                "Veuillez introduire dans la ligne supérieure si l'élève a obtenu son EAC")
               : QStringLiteral("Une date d'obtention n'est possible que si l'élève a obtenu une UUA.\r\n"
                                "Veuillez introduire dans la ligne supérieure si l'élève a obtenu son UUA");
}

QString MessageDateIncorrecte()
{
    return QStringLiteral("La date introduite est incorrecte.\r\nVeuillez vérifier que :\r\n"
                          "- la date n'est pas postérieure à la date de fin de l'année scolaire\r\n"
                          "- le format de date est le suivant : JJ/MM/AAAA\r\n");
}

QString MessageCotesEntreprise()
{
    return QStringLiteral("Les valeurs autorisées sont : TB - B - S - F - I");
}

// An accepted blank returns an optional holding an empty string, whereas a refusal returns no
// value, so callers must test has_value() and not the text. In mode 2 " na " gives "NA"; in mode 1
// it is refused.
std::optional<QString> ValideReponse(int mode, const QString &texte)
{
    const QString t = texte.trimmed().toUpper();
    if (t.isEmpty())
        return QString();
    const bool admise = mode == 2 ? (t == QLatin1String("A") || t == QLatin1String("NA"))
                                  : (t == QLatin1String("O") || t == QLatin1String("N"));
    if (!admise)
        return std::nullopt;
    return t;
}

TRefusDate ValideDate(int mode, const QString &reponse, const QString &texte, TDateTime finAnnee,
                      TDateTime &date)
{
    const QString t = texte.trimmed();
    // Tested before the answer, so a date can be cleared even when the unit is not obtained.
    if (t.isEmpty()) {
        date = TDateTime();
        return TRefusDate::Aucun;
    }
    const QString obtenue = mode == 2 ? QStringLiteral("A") : QStringLiteral("O");
    if (reponse.trimmed().toUpper() != obtenue)
        return TRefusDate::SansReponse;
    if (!IsValidDate(t))
        return TRefusDate::Incorrecte;
    // The zero fallback makes text that cannot be converted fail the next test. The last day of
    // the school year itself is still accepted.
    const TDateTime lue = StrToDateDefault(t, TDateTime());
    if (lue.Value() <= 0 || lue.Value() > finAnnee.Value())
        return TRefusDate::Incorrecte;
    date = lue;
    return TRefusDate::Aucun;
}

// Only the chosen answer changes; the row's other answer and its date stay as they were. After a
// change from "O" to "N" the date remains stored, but Cellules no longer shows it under that
// column.
TEvaluationQualification *EnregistreReponse(TEleve &eleve, int unite, bool remediation,
                                            const QString &reponse)
{
    TEvaluationQualification *ligne = LigneUnite(eleve, unite);
    (remediation ? ligne->COTE_REMEDIATION : ligne->COTE) = reponse;
    return SauveUnite(eleve, ligne);
}

TEvaluationQualification *EnregistreDate(TEleve &eleve, int unite, TDateTime date)
{
    TEvaluationQualification *ligne = LigneUnite(eleve, unite);
    ligne->DATE_OBTENTION = date;
    return SauveUnite(eleve, ligne);
}

QStringList LibellesCriteres()
{
    return {QStringLiteral("Qualité des contacts avec les collègues de travail et sens de la collaboration"),
            QStringLiteral("Assiduité - ponctualité - présentation"),
            QStringLiteral("Aptitude générale de travail"),
            QStringLiteral("Compréhension des consignes"),
            QStringLiteral("Respect des consignes"),
            QStringLiteral("Choix et maniement des outils et du matériel"),
            QStringLiteral("Adpotion des bonnes attitudes et des gestes corrects"),
            QStringLiteral("Évolution des apprentissages")};
}

// Skips the heading in row 3, so rows after it are one ahead of their criterion: row 5 is
// criterion 4. LigneCritere is the inverse and must change along with it.
int CritereLigne(int ligne)
{
    if (ligne == 1 || ligne == 2)
        return ligne;
    if (ligne >= 4 && ligne <= 8)
        return ligne - 1;
    return 0;
}

int LigneCritere(int critere)
{
    if (critere == 1 || critere == 2)
        return critere;
    if (critere >= 3 && critere <= 7)
        return critere + 1;
    return 0;
}

std::optional<QString> ValideCoteEntreprise(const QString &texte)
{
    const QString t = texte.trimmed().toUpper();
    if (t.isEmpty())
        return QString();
    for (const char *c : {"TB", "B", "S", "F", "I"})
        if (t == QLatin1String(c))
            return t;
    return std::nullopt;
}

// The period and criterion together identify the row, so a second mark for the same pair
// overwrites the first. An empty mark is stored in the row and does not remove it.
TEvaluationStage *EnregistreCoteEntreprise(TEleve &eleve, int periode, int critere, const QString &cote)
{
    TEvaluationsStages *liste = eleve.GetEvaluationsStages();
    TEvaluationStage *ligne = liste->Find(periode, critere);
    if (!ligne) {
        ligne = new TEvaluationStage;
        ligne->PERIODE_NUM = periode;
        ligne->TYPE_EVALUATION_ID = critere;
    }
    ligne->COTE = cote;
    liste->Add(ligne);
    liste->Save();
    return ligne;
}

// A pupil not attached to a school falls back on a date computed from the pupil's own school year.
TDateTime FinAnneeEleve(const TEleve &eleve)
{
    if (eleve.Ecole)
        return eleve.Ecole->GetDateFinAnnee();
    return SchoolYearEndDate(MakeDate(1, 9, eleve.AnneeScolaire));
}

} // namespace GrilleUAA
