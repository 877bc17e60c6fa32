/*
 * Works out the dated moments at which competences are assessed, checks what is typed for them,
 * and prepares the competence tree and the report variables. A TContexteMoments, which
 * ContexteMomentsEleve fills from a pupil, drives the choice of rows and labels by model, level,
 * class code and school year. The tree takes its subjects from the card's first period and looks
 * each one up again in the periods asked for. AjouteVariablesMomentsEpreuves writes labels,
 * default zeros and then the pupil's results. SupprimeReportCompetences is the one function that
 * saves, and it restores its changes in memory if saving fails.
 */
#include "reportcard/MomentsCompetences.h"

#include "core/base/DateRoutines.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Class_Grille.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/VariablesOutils.h"

#include <initializer_list>

namespace {

QString NumMoment(int n)
{
    return QString::number(n);
}

QString NovembreMoment(int annee)
{
    return QStringLiteral("Novembre ") + NumMoment(annee);
}

QString MarsMoment(int annee)
{
    return QStringLiteral("Mars ") + NumMoment(annee);
}

QString JuinMoment(int annee)
{
    return QStringLiteral("Juin ") + NumMoment(annee);
}

// November of the year, March and June of the next.
void AjouteAnneeMoments(QStringList &lignes, int annee)
{
    lignes << NovembreMoment(annee) << MarsMoment(annee + 1) << JuinMoment(annee + 1);
}

} // namespace

// Matches fragments anywhere in the code, with case and spaces counting: "1 D3 3C" and "R D3 3 C"
// are spaced differently, so neither can stand for the other.
bool EstClasseD3C(const QString &classeCode)
{
    return classeCode.contains(QLatin1String("1 D3 3C")) || classeCode.contains(QLatin1String("R D3 3 C")) ||
           classeCode.contains(QLatin1String("1 DQ DFP 6"));
}

// The model settles the count first; level and type of teaching matter only for models not named
// here. At the end, && binds before the conditional, so 7 needs both level 7 and type 2, and
// anything else gives 11.
int ColonnesMomentsCompetences(const TContexteMoments &c)
{
    if (c.Modele == 320 || c.Modele == 331)
        return 7;
    if (c.Modele == 321)
        return 9;
    if (c.Modele == 322 || c.Modele == 323)
        return 11;
    return c.Niveau == 7 && c.TypeEnseignement == 2 ? 7 : 11;
}

// The first matching test wins, so the order of the branches is part of the result. The school
// year is named by its first calendar year: 2020 gives Novembre 2020, Mars 2021 and Juin 2021.
QStringList LignesMomentsCompetences(const TContexteMoments &c)
{
    const int y = c.AnneeScolaire;
    const int l = c.Niveau;
    const int m = c.Modele;
    const bool d3c = EstClasseD3C(c.ClasseCode);
    QStringList lignes;
    // These two models have fixed years, whatever the pupil's own: six rows from Novembre 2012 to
    // Juin 2014.
    if (m == 67 || m == 68) {
        AjouteAnneeMoments(lignes, 2012);
        AjouteAnneeMoments(lignes, 2013);
        return lignes;
    }
    // Has to come before the general level 4 test, which would add a "C2D" row that this model
    // does not have.
    if (m == 334 && (l == 3 || l == 4)) {
        AjouteAnneeMoments(lignes, y);
        return lignes;
    }
    // Returns before the D3C flag is looked at, so at level 4 the class code changes nothing.
    if (l == 4) {
        AjouteAnneeMoments(lignes, y);
        return lignes << QStringLiteral("C2D");
    }
    if (l == 7 && (m == 320 || m == 331)) {
        AjouteAnneeMoments(lignes, y);
        return lignes << QStringLiteral("C3D");
    }
    if (m == 322 || m == 341) {
        // Outside levels 4 to 6 and the D3C classes the cycle starts in the
        // pupil's school year.
        int r = y;
        if (d3c)
            r = y - 3;
        else if (l == 5)
            r = y - 1;
        else if (l == 6)
            r = y - 2;
        // Three school years of three rows, then three evaluations: 12 rows. For a D3C class in
        // 2020, r is 2017 and the dates run from Novembre 2017 to Juin 2020; at level 6, r is 2018
        // and they end at Juin 2021.
        for (int k = 0; k < 3; ++k)
            AjouteAnneeMoments(lignes, r + k);
        return lignes << QStringLiteral("C3D (évaluation 1)") << QStringLiteral("C3D (évaluation 2)")
                      << QStringLiteral("C3D (évaluation 3)");
    }
    // Two school years are spread over three calendar years: premier, x and z. For 2020 a D3C
    // class gets 2018, 2019, 2020; level 5 gets 2020, 2021, 2022; other levels get 2019, 2020,
    // 2021. The middle year serves twice, for the end of one school year and the start of the
    // next.
    const int premier = d3c ? y - 2 : l == 5 ? y : y - 1;
    const int x = d3c ? y - 1 : l == 5 ? y + 1 : y;
    const int z = d3c ? y : l == 5 ? y + 2 : y + 1;
    lignes << NovembreMoment(premier) << MarsMoment(x) << JuinMoment(x) << NovembreMoment(x) << MarsMoment(z)
           << JuinMoment(z) << QStringLiteral("C3D");
    return lignes;
}

QString MessageMomentsAutorises()
{
    return QStringLiteral("Les valeurs autorisées sont : V (Validée) - NV (Non Validée) - X (À évaluer)");
}

// Cleans the text before judging it, so " nv " is accepted as "NV". An empty entry is accepted as
// well, which lets a moment be cleared. A refused text is still returned in its cleaned form,
// along with the message.
TSaisieMoment ValideSaisieMoment(int ligne, const QString &texte)
{
    TSaisieMoment s;
    // A row outside the stored moments returns at once, with neither text nor message set.
    if (ligne < 0 || ligne >= TEpreuveIntegree::kMoments)
        return s;
    s.Texte = texte.trimmed().toUpper();
    s.Acceptee = s.Texte.isEmpty() || s.Texte == QLatin1String("V") || s.Texte == QLatin1String("NV") ||
                 s.Texte == QLatin1String("X");
    if (!s.Acceptee)
        s.Message = MessageMomentsAutorises();
    return s;
}

// The position in this list is the level number used by the functions below, so reordering or
// inserting an entry changes the numbers and cells they return.
const QStringList &NiveauxCompetences()
{
    static const QStringList niveaux{QStringLiteral("A"),   QStringLiteral("EC+"), QStringLiteral("EC"),
                                     QStringLiteral("EC-"), QStringLiteral("NA"),  QStringLiteral("CM"),
                                     QStringLiteral("/")};
    return niveaux;
}

// indexOf gives -1 for a text that is not listed, so unknown or empty evaluations become 0 and "A"
// becomes 1. The match is exact, case included.
int NiveauEvaluationCompetence(const QString &evaluation)
{
    return int(NiveauxCompetences().indexOf(evaluation)) + 1;
}

// One cell a level, with the level's own number in its place and "0" elsewhere: "EC" gives 0, 0,
// 3, 0, 0, 0, 0. An unknown evaluation has level 0, which no cell matches, so all seven are "0".
QStringList CellulesNiveaux(const QString &evaluation)
{
    const int niveau = NiveauEvaluationCompetence(evaluation);
    QStringList cellules;
    for (int n = 1; n <= NiveauxCompetences().size(); ++n)
        cellules << (n == niveau ? NumMoment(n) : QStringLiteral("0"));
    return cellules;
}

// Returns pointers to the card's own periods, so they must not be used after the card is gone. The
// list is empty without a card, for a view other than these two, or when the periodic view finds
// no current period.
QList<TBulletinElevePeriode *> PeriodesArbreCompetences(TBulletinEleve *bulletin, TVueArbreCompetences vue)
{
    QList<TBulletinElevePeriode *> periodes;
    if (!bulletin)
        return periodes;
    if (vue == TVueArbreCompetences::Periodique) {
        if (TBulletinElevePeriode *courante = bulletin->GetPeriodeCourante())
            periodes << courante;
    } else if (vue == TVueArbreCompetences::Annuel) {
        TBulletinElevePeriodes *toutes = bulletin->GetPeriodes();
        for (int i = 0; i < toutes->Count(); ++i)
            periodes << toutes->GetItem(i);
    }
    return periodes;
}

namespace {

// The line of the same class subject in another period of the card.
TBulletinEleveMatiere *LigneDansPeriode(TBulletinElevePeriode *periode, const TBulletinEleveMatiere *ligne)
{
    // Lines are matched by the class subject's id, since each period has line objects of its own.
    // A line without a class subject cannot be matched.
    if (!periode || !ligne || !ligne->MatiereClasse)
        return nullptr;
    return periode->GetMatieres()->GetByMatiereClasseId(ligne->MatiereClasse->Id);
}

// Stays empty when the period has no line for the subject; CellulesNiveaux then turns that into
// seven zeros, so the row keeps its width.
QString EvaluationDansPeriode(TBulletinElevePeriode *periode, const TBulletinEleveMatiere *ligne,
                              const TCompetence *competence)
{
    QString evaluation;
    if (TBulletinEleveMatiere *l = LigneDansPeriode(periode, ligne))
        l->GetCompetences()->GetEvaluation(competence, evaluation);
    return evaluation;
}

// Attaches the school's competences only when the card has none yet, so a list already set is
// kept. NoeudsArbreCompetences calls this before it walks the lines.
void LieCompetencesEcole(TBulletinEleve *bulletin, TEcole *ecole)
{
    if (bulletin && bulletin->MatieresClasse && !bulletin->MatieresClasse->Competences && ecole)
        bulletin->MatieresClasse->Competences = ecole->GetCompetences();
}

// The subject lines of the card's first period.
QList<TBulletinEleveMatiere *> LignesPremierePeriode(TBulletinEleve *bulletin)
{
    QList<TBulletinEleveMatiere *> lignes;
    TBulletinElevePeriodes *periodes = bulletin ? bulletin->GetPeriodes() : nullptr;
    if (!periodes || periodes->Count() == 0)
        return lignes;
    TBulletinEleveMatieres *matieres = periodes->GetItem(0)->GetMatieres();
    for (int i = 0; i < matieres->Count(); ++i)
        lignes << matieres->GetItem(i);
    return lignes;
}

// The competences of the line's class subject that point at one of the list.
QList<TCompetence *> CompetencesLigne(const TBulletinEleveMatiere *ligne)
{
    // Entries whose competence is null are skipped, so callers can use each pointer without a
    // test.
    QList<TCompetence *> competences;
    TMatiereClasseCompetences *liste = ligne ? ligne->GetCompetencesMatiere() : nullptr;
    for (int k = 0; liste && k < liste->Count(); ++k)
        if (TCompetence *c = liste->GetItem(k)->Competence)
            competences << c;
    return competences;
}

} // namespace

// One node a subject, with its competences below it. The first period alone decides which subjects
// appear: one found only in a later period is left out, and one with no competences still gets a
// node.
QList<TNoeudArbreCompetences> NoeudsArbreCompetences(TBulletinEleve *bulletin, TEcole *ecole,
                                                     const QList<TBulletinElevePeriode *> &blocs)
{
    QList<TNoeudArbreCompetences> noeuds;
    LieCompetencesEcole(bulletin, ecole);
    for (TBulletinEleveMatiere *ligne : LignesPremierePeriode(bulletin)) {
        TNoeudArbreCompetences matiere;
        matiere.Libelle = ligne->GetLibelleMatiere();
        for (TCompetence *competence : CompetencesLigne(ligne)) {
            TNoeudArbreCompetences noeud;
            noeud.Libelle = competence->Libelle;
            // Adds seven cells a period, in the order of blocs, so two periods give 14. A reader
            // can find a period's cells only by this order.
            for (TBulletinElevePeriode *periode : blocs)
                noeud.Niveaux << CellulesNiveaux(EvaluationDansPeriode(periode, ligne, competence));
            matiere.Competences << noeud;
        }
        noeuds << matiere;
    }
    return noeuds;
}

QList<QPair<QString, QString>> LibellesMomentsEpreuves(const TContexteMoments &c)
{
    const int y = c.AnneeScolaire;
    const int m = c.Modele;
    const int l = c.Niveau;
    const bool d3c = EstClasseD3C(c.ClasseCode);
    QList<QPair<QString, QString>> libelles;
    // Labels are named by number, "Moment1" and up, so the numbers given here must fit the places
    // in the template of that model.
    const auto moment = [&libelles](int numero, const QString &texte) {
        libelles.append({QStringLiteral("Moment") + NumMoment(numero), texte});
    };
    // Takes offsets from the school year and numbers the dates from 1 without a break. {-1, 0} for
    // 2020 gives Moment1 Novembre 2019 up to Moment6 Juin 2021, so a label that follows starts at
    // 7 after two years and at 10 after three.
    const auto annees = [&](std::initializer_list<int> decalages) {
        QStringList textes;
        for (int k : decalages)
            AjouteAnneeMoments(textes, y + k);
        for (int i = 0; i < textes.size(); ++i)
            moment(i + 1, textes.at(i));
    };
    const QString pointilles = QStringLiteral("C3D : ....................");
    const QString c3d = QStringLiteral("C3D");

    if (m == 320 || m == 331) {
        annees({0});
        for (int i = 4; i <= 6; ++i)
            moment(i, pointilles);
    } else if (m == 321 && d3c) {
        annees({-2, -1});
        moment(7, c3d);
    } else if (m == 321 && l == 5) {
        annees({0, 1});
        moment(7, c3d);
    } else if (m == 321 && l == 6) {
        annees({-1, 0});
        moment(7, c3d);
    } else if (m == 322 && l == 5) {
        annees({-1, 0, 1});
        moment(10, c3d);
    } else if ((m == 322 || m == 341) && d3c) {
        annees({-3, -2, -1});
        for (int e = 1; e <= 3; ++e)
            moment(9 + e, QStringLiteral("C3D (évaluation %1)").arg(e));
    } else if ((m == 322 || m == 341) && l == 6) {
        annees({-2, -1, 0});
        moment(10, c3d);
    } else if (m == 323 && l == 7) {
        // As the model's templates print them, off the calendar of the others.
        const QStringList textes{NovembreMoment(y - 2), MarsMoment(y - 1), JuinMoment(y - 1),
                                 NovembreMoment(y - 1), MarsMoment(y - 1), JuinMoment(y - 1),
                                 NovembreMoment(y),     MarsMoment(y),     JuinMoment(y)};
        for (int i = 0; i < textes.size(); ++i)
            moment(i + 1, textes.at(i));
        moment(10, QStringLiteral("C3D ") + NumMoment(y));
    } else if (m == 330 && l == 4) {
        // Fifteen labels under one running counter. For 2020: 1 to 3 are the 4th year from
        // Novembre 2020, 4 to 6 the dotted C2D lines, 7 to 9 the 5th year from Novembre 2021, 10
        // to 12 the 6th from Novembre 2022, and 13 to 15 the dotted C3D lines.
        const QString c2d = QStringLiteral("C2D : ....................");
        const struct
        {
            const char *annee;
            int decalage;
        } blocs[] = {{"4e année - ", 0}, {"5e année - ", 1}, {"6e année - ", 2}};
        int n = 0;
        for (const auto &b : blocs) {
            const QString prefixe = QString::fromUtf8(b.annee);
            moment(++n, prefixe + NovembreMoment(y + b.decalage));
            moment(++n, prefixe + MarsMoment(y + b.decalage + 1));
            moment(++n, prefixe + JuinMoment(y + b.decalage + 1));
            if (b.decalage == 0)
                for (int i = 0; i < 3; ++i)
                    moment(++n, c2d);
        }
        for (int i = 0; i < 3; ++i)
            moment(++n, pointilles);
    } else if (m == 334 && l == 3) {
        annees({0, 1, 2, 3});
    } else if (m == 334 && l == 4) {
        annees({-1, 0, 1, 2});
    } else if (l == 5) {
        annees({0, 1});
    } else {
        annees({-1, 0});
    }
    return libelles;
}

// Without a pupil only the model is set. Class data is preferred to the study record, and the
// school's year to the pupil's; the level goes the other way, with the class consulted only when
// the record holds 0.
TContexteMoments ContexteMomentsEleve(TEleve *eleve, int modele)
{
    TContexteMoments c;
    c.Modele = modele;
    if (!eleve)
        return c;
    const tEtudeEleve etude = eleve->GetEtude();
    c.Niveau = etude.NIVEAU ? etude.NIVEAU : VariablesOutils::NiveauClasse(eleve);
    c.TypeEnseignement = eleve->Classe ? int(eleve->Classe->TypeEnseignement) : int(etude.TYPE_ENSEIGNEMENT);
    c.ClasseCode = eleve->Classe ? eleve->Classe->ClasseCode : etude.CLASSE_CODE;
    c.AnneeScolaire = eleve->Ecole ? eleve->Ecole->AnneeScolaire : eleve->AnneeScolaire;
    return c;
}

void AjouteVariablesMomentsEpreuves(TEleve *eleve, const QList<QPair<QString, TMatiere *>> &matieres,
                                    int modele, QStringList &sortie)
{
    if (!eleve)
        return;
    TListeVariables v(sortie);
    using VariablesOutils::Pose;
    for (const auto &[nom, valeur] : LibellesMomentsEpreuves(ContexteMomentsEleve(eleve, modele)))
        Pose(v, nom, valeur);
    const QString zero = QStringLiteral("0");
    const QString un = QStringLiteral("1");
    const QString p = QStringLiteral("P");
    // The zeros are written before anything about the pupil is read, so a template finds a value
    // for each of these 170 and 144 names even when the function returns early below.
    for (int s = 1; s <= 17; ++s)
        for (int t = 1; t <= 10; ++t)
            Pose(v, QStringLiteral("EIMAT") + NumMoment(s) + p + NumMoment(t), zero);
    for (int u = 1; u <= 12; ++u)
        for (int m = 1; m <= 12; ++m)
            Pose(v, QStringLiteral("CPU") + NumMoment(u) + p + NumMoment(m), zero);

    TGrille *grille = eleve->GetGrille();
    TEpreuvesIntegreesClasse *definitions = grille ? grille->GetEpreuvesIntegreesClasse() : nullptr;
    if (!definitions)
        return;
    // Earlier moments are fetched before the loop, because the loop reads the stored results
    // through FindByDefinition.
    TEpreuvesIntegrees *resultats = eleve->GetEpreuvesIntegrees();
    if (resultats)
        resultats->RecupereMomentsPrecedents(definitions);
    for (int d = 0; d < definitions->Count(); ++d) {
        TEpreuveIntegreeClasse *def = definitions->GetItem(d);
        const QString r = NumMoment(def->NumEpreuve);
        if (def->TypeEvaluation == kEpreuveFormative)
            Pose(v, QStringLiteral("EvalForm") + r, un);
        if (def->TypeEvaluation == kEpreuveCertificative)
            Pose(v, QStringLiteral("EvalCert") + r, un);
        // A date value of 0 counts as no date, and the variable is then not written.
        if (def->DateEpreuve.Value() != 0)
            Pose(v, QStringLiteral("EIDATE") + r, FormatMonthYear(def->DateEpreuve));
        // The place in matieres is the subject's number, so a null subject keeps its place: the
        // third entry in test 2 gives EIMAT3P2.
        for (int s = 0; s < matieres.size(); ++s)
            if (matieres.at(s).second && def->HasMatiere(matieres.at(s).second))
                Pose(v, QStringLiteral("EIMAT") + NumMoment(s + 1) + p + r, un);
        const TEpreuveIntegree *resultat = resultats ? resultats->FindByDefinition(def) : nullptr;
        // Type, date and subjects come from the definition and are already written; only the
        // moments need a result of the pupil.
        if (!resultat)
            continue;
        for (int m = 0; m < TEpreuveIntegree::kMoments; ++m) {
            const QString &texte = resultat->ResultatsMoments[size_t(m)];
            // "X" sets the box and other texts, empty ones included, go out as a label: in test 2
            // the fourth moment gives either CPU2P4 = 1 or CPULIB2P4 with the text.
            if (texte == QLatin1String("X"))
                Pose(v, QStringLiteral("CPU") + r + p + NumMoment(m + 1), un);
            else
                Pose(v, QStringLiteral("CPULIB") + r + p + NumMoment(m + 1), texte);
        }
    }
}

// Returns the number of threshold lines handled in the first period, including those whose COTE_2
// was already empty. With no such line it returns 0 and saves nothing.
int SupprimeReportCompetences(TBulletinEleve *bulletin)
{
    TBulletinElevePeriodes *periodes = bulletin ? bulletin->GetPeriodes() : nullptr;
    if (!periodes || periodes->Count() == 0)
        return 0;
    TBulletinEleveMatieres *lignes = periodes->GetItem(0)->GetMatieres();
    QList<QPair<TBulletinEleveMatiere *, QString>> videes;
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        if (!ligne->MatiereClasse || ligne->MatiereClasse->TYPE_MATIERE != kTypeMatiereClasseCompetenceSeuil)
            continue;
        // The old value has to be recorded before clear(), as it is the only copy left for the
        // restore below.
        videes.append({ligne, ligne->COTE_2});
        ligne->COTE_2.clear();
        lignes->Add(ligne);
    }
    if (videes.isEmpty())
        return 0;
    try {
        periodes->SaveAll();
    } catch (...) {
        // If saving fails, each line gets its old value back, so the card in memory does not show
        // a removal that failed. The exception is then passed on to the caller.
        for (const auto &[ligne, cote] : videes)
            ligne->COTE_2 = cote;
        throw;
    }
    return int(videes.size());
}
