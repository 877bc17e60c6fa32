/*
 * Decides what the evaluation area shows for a pupil, and holds the rules of its integrated-test
 * rows and colours. The class facts select a view; the test views then take their column counts,
 * row labels and subjects from here. A typed value goes through ValideSaisieEpreuve, whose result
 * AppliqueSaisieEpreuve writes into the record, and ValeurChampEpreuve turns the record back into
 * cell text. The `nouvelle` flag must be the same through all three, since it selects the row
 * order, the permitted values and the result letters.
 */
#include "reportcard/GrilleEvaluations.h"

#include "core/BulletinModelFamilies.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"

#include <QSet>

// Types 2 and 3 qualify from year 4, type 5 already from year 3, so year 3 with type 2 gives false
// and with type 5 true.
bool IsClasseQualifiante(int niveau, int typeEnseignement)
{
    return (niveau >= 4 && niveau <= 7 && (typeEnseignement == 2 || typeEnseignement == 3)) ||
           (niveau >= 3 && niveau <= 7 && typeEnseignement == 5);
}

// The first matching rule wins, so the order of the tests is part of the rule.
TVueEvaluation ChoixVueEvaluation(const TContexteVueEvaluation &c)
{
    const int n = c.Niveau;
    const int y = c.AnneeScolaire;
    if (!IsClasseQualifiante(n, c.TypeEnseignement))
        return n == 1 || n == 2 ? TVueEvaluation::PlanApprentissage : TVueEvaluation::Masquee;
    if (c.VueProfesseur)
        return TVueEvaluation::Masquee;
    // A card's model family outranks the school year. Modele 0 skips this test and the next two,
    // leaving only the year rules at the end.
    if (c.Modele && IsBulletinModelSetB(c.Modele))
        return TVueEvaluation::UnitesQualification;
    if (c.Modele && IsBulletinModelSetA(c.Modele))
        return TVueEvaluation::MomentsCompetences;
    // Must precede the next rule, which also matches year 4 in 2017: with a card that pupil gets
    // the old tests, without one the new. Year 6 in 2017 without a card matches neither and ends
    // on the bare grid.
    if (c.Modele && ((y == 2017 && (n == 4 || n == 6)) || (y <= 2016 && n >= 5 && n <= 7)))
        return TVueEvaluation::EpreuvesAnciennes;
    if ((y > 2016 && (n == 3 || n == 4 || n == 5 || n == 7)) || (y > 2017 && n == 6))
        return TVueEvaluation::EpreuvesNouvelles;
    return TVueEvaluation::GrilleSeule;
}

int ColonnesEpreuvesAnciennes(int niveau, int modele)
{
    if (niveau == 7)
        return 10;
    if (niveau == 6 && modele == 329)
        return 11;
    return 9;
}

int ColonnesEpreuvesNouvelles(int niveau)
{
    return niveau == 7 ? 5 : 9;
}

const QStringList &LignesEpreuvesAnciennes()
{
    static const QStringList lignes{QStringLiteral("Production ou prestation"),
                                    QStringLiteral("Dossier écrit"),
                                    QStringLiteral("Epreuve orale"),
                                    QStringLiteral("Stage(s)"),
                                    QStringLiteral("Divers (CDC, CTA, épreuves sectorielles, ...)"),
                                    QStringLiteral("Résultat")};
    return lignes;
}

const QStringList &LignesEpreuvesNouvelles()
{
    static const QStringList lignes{QStringLiteral("Prestation"), QStringLiteral("Production"),
                                    QStringLiteral("Dossier écrit"), QStringLiteral("Epreuve orale"),
                                    QStringLiteral("Résultat")};
    return lignes;
}

QList<TMatiere *> MatieresEpreuvesGrille(TGrille *grille)
{
    QList<TMatiere *> matieres;
    if (!grille)
        return matieres;
    QSet<int> vus;
    // Both passes record the subject ids, but only the second checks them. A subject in both lists
    // therefore keeps its place from last year's list, and a repeat within last year's list itself
    // is kept.
    const auto ajoute = [&](TMatieresClasse *liste, bool saufPresents) {
        if (!liste)
            return;
        for (int i = 0; i < liste->Count(); ++i) {
            TMatiereClasse *mc = liste->GetItem(i);
            if (!mc->TYPE_EI || !mc->Matiere)
                continue;
            if (saufPresents && vus.contains(mc->Matiere->Id))
                continue;
            vus.insert(mc->Matiere->Id);
            matieres.append(mc->Matiere);
        }
    };
    ajoute(grille->GetMatieresClassePrecedentes(), false);
    ajoute(grille->GetMatieresClasse(), true);
    return matieres;
}

QString LibelleTypeEvaluation(int type)
{
    if (type == kEpreuveFormative)
        return QStringLiteral("formative");
    if (type == kEpreuveCertificative)
        return QStringLiteral("certificative");
    return {};
}

// Any value other than 1 or 0, such as the -1 of an erased result, gives an empty cell.
QString TexteResultatEpreuve(bool nouvelle, int resultat)
{
    if (resultat == 1)
        return nouvelle ? QStringLiteral("O") : QStringLiteral("R");
    if (resultat == 0)
        return nouvelle ? QStringLiteral("N") : QStringLiteral("E");
    return {};
}

namespace {

// Indexed by row, so the order must match LignesEpreuvesAnciennes, and the next table
// LignesEpreuvesNouvelles. Row 4 is Divers in the old layout but Resultat in the new one.
const TChampEpreuve kChampsAnciens[] = {TChampEpreuve::Production, TChampEpreuve::Dossier,
                                        TChampEpreuve::Orale,      TChampEpreuve::Stage,
                                        TChampEpreuve::Divers,     TChampEpreuve::Resultat};
const TChampEpreuve kChampsNouveaux[] = {TChampEpreuve::Prestation, TChampEpreuve::Production,
                                         TChampEpreuve::Dossier, TChampEpreuve::Orale,
                                         TChampEpreuve::Resultat};

// Serves the reading (const) and the writing of a field alike.
template <class R> auto ChampTexte(R &r, TChampEpreuve champ) -> decltype(&r.CoteProduction)
{
    switch (champ) {
    case TChampEpreuve::Production:
        return &r.CoteProduction;
    case TChampEpreuve::Dossier:
        return &r.CoteDossier;
    case TChampEpreuve::Orale:
        return &r.CoteOrale;
    case TChampEpreuve::Stage:
        return &r.CoteStage;
    case TChampEpreuve::Divers:
        return &r.CoteDivers;
    case TChampEpreuve::Prestation:
        return &r.CotePrestation;
    case TChampEpreuve::Resultat:
        break;
    }
    return nullptr;
}

} // namespace

// The text is trimmed and upper-cased before the check: " tb " on old row 0 is accepted as "TB",
// while on new row 0 it is refused because only "X" is permitted.
TSaisieEpreuve ValideSaisieEpreuve(bool nouvelle, int ligne, const QString &texte)
{
    TSaisieEpreuve s;
    const int nb = nouvelle ? int(std::size(kChampsNouveaux)) : int(std::size(kChampsAnciens));
    if (ligne < 0 || ligne >= nb)
        return s;
    s.Champ = nouvelle ? kChampsNouveaux[ligne] : kChampsAnciens[ligne];
    s.Texte = texte.trimmed().toUpper();
    // An empty entry is accepted on every valid row; it is how a value gets erased.
    if (s.Texte.isEmpty()) {
        s.Acceptee = true;
        return s;
    }
    QStringList permis;
    if (s.Champ == TChampEpreuve::Resultat) {
        permis = nouvelle ? QStringList{QStringLiteral("O"), QStringLiteral("N")}
                          : QStringList{QStringLiteral("R"), QStringLiteral("E")};
        // The message is set in advance and cleared below if the value proves to be permitted.
        s.Message = nouvelle ? QStringLiteral("Les valeurs autorisées sont : O(ui) ou N(on)")
                             : QStringLiteral("Les valeurs autorisées sont : R(éussite) ou E(chec)");
    } else {
        permis = nouvelle ? QStringList{QStringLiteral("X")}
                          : QStringList{QStringLiteral("TB"), QStringLiteral("B"), QStringLiteral("S"),
                                        QStringLiteral("I")};
        s.Message = nouvelle ? QStringLiteral("Les valeurs autorisées sont : X (une croix)")
                             : QStringLiteral("Les valeurs autorisées sont : TB - B - S - I");
    }
    s.Acceptee = permis.contains(s.Texte);
    if (s.Acceptee)
        s.Message.clear();
    return s;
}

QString ValeurChampEpreuve(const TEpreuveIntegree &resultat, TChampEpreuve champ, bool nouvelle)
{
    if (champ == TChampEpreuve::Resultat)
        return TexteResultatEpreuve(nouvelle, resultat.Resultat);
    return *ChampTexte(resultat, champ);
}

void AppliqueSaisieEpreuve(TEpreuveIntegree &resultat, const TSaisieEpreuve &saisie, bool nouvelle)
{
    if (!saisie.Acceptee)
        return;
    if (saisie.Champ != TChampEpreuve::Resultat) {
        *ChampTexte(resultat, saisie.Champ) = saisie.Texte;
        return;
    }
    const QString reussi = nouvelle ? QStringLiteral("O") : QStringLiteral("R");
    // Empty becomes -1, the success letter 1 and the other letter 0, the reverse of
    // TexteResultatEpreuve. Only the acceptance check above guarantees that the remaining case
    // really is the failure letter.
    resultat.Resultat = saisie.Texte.isEmpty() ? -1 : saisie.Texte == reussi ? 1 : 0;
}

QString MessageEpreuveSansDefinition()
{
    return QStringLiteral("Veuillez définir les matières concernée par cette évaluation.");
}

// The comparison is case-sensitive, unlike that of the module codes: "tb" gets white.
QColor CouleurAppreciation(const QString &code)
{
    if (code == QLatin1String("TB"))
        return QColor(0xB7, 0xFF, 0xB1);
    if (code == QLatin1String("B"))
        return QColor(0xE1, 0xFF, 0xB1);
    if (code == QLatin1String("S"))
        return QColor(0xFD, 0xFF, 0xB1);
    if (code == QLatin1String("F"))
        return QColor(0xFE, 0xE8, 0xB2);
    if (code == QLatin1String("I"))
        return QColor(0xFF, 0xB5, 0xB0);
    return QColor(Qt::white);
}

namespace {

// The position found here, ignoring case, indexes both colour tables below, so the three must keep
// the same order and length. An unknown code gives -1, which callers test before indexing.
int IndexCodeModuleCouleur(const QString &code)
{
    static const QStringList codes{QStringLiteral("V"), QStringLiteral("J"), QStringLiteral("O"),
                                   QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("NC")};
    return int(codes.indexOf(code.toUpper()));
}

const QRgb kModulesClairs[] = {0x8BE8B3, 0xFFFF00, 0xFFC000, 0x8DD5EF, 0xAEAAAA, 0xFFFFFF};
const QRgb kModulesFonces[] = {0x00B050, 0xFFFF00, 0xFFC000, 0x00B0F0, 0xAEAAAA, 0xFFFFFF};

} // namespace

QColor CouleurFondCodeModule(const QString &code, bool clair)
{
    const int i = IndexCodeModuleCouleur(code);
    if (i < 0)
        return QColor(Qt::white);
    // QColor ignores the alpha of a QRgb and makes the colour opaque, so the table values need no
    // alpha byte.
    return QColor(clair ? kModulesClairs[i] : kModulesFonces[i]);
}

QColor CouleurTexteCodeModule(const QString &code, bool clair)
{
    const int i = IndexCodeModuleCouleur(code);
    if (i < 0)
        return QColor(Qt::white);
    // In the light variant the text takes the background's own colour, so the code blends into its
    // cell; the dark variant writes it in black. An unknown code is likewise white on white.
    return clair ? QColor(kModulesClairs[i]) : QColor(Qt::black);
}
