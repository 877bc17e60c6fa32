/*
 * Builds the database and the global state that common-core report card tests start from. The
 * constructor first makes the demo school, then adds class S1 with its grid, subjects, units and
 * card model by SQL and builder calls. It opens a TEcole only after that, so the objects used to
 * fill the cards read those rows. Each step relies on the ones before it, and a failed step throws
 * because a constructor has no result to return. The destructor puts back the global parameters
 * and the clock.
 */
#include "reportcard/tests/TroncCommunFixture.h"

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/base/Clock.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/ModelesBulletinsIntegres.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"

#include <gtest/gtest.h>

using namespace BulletinsBuilder;

namespace {

// An unscoped int enum, so the values go into SQL, builders and id lookups without a cast. The
// subject ids must stay consecutive from 9701, as the official codes are computed from them
// further down.
enum : int {
    kTcFrancais = 9701,
    kTcMaths = 9702,
    kTcEveil = 9703,
    kTcReligion = 9704,
    kTcModele = 971,
};

// Takes the lowest id among the pupils of section A who have not left, so the same school gives
// the same pupil. With no match MIN yields NULL, which toInt turns into 0, and the constructor
// treats 0 as not found. The default saufId of 0 leaves out no real pupil.
int PremierEleveDeTC(int annee, const QString &classe, int saufId = 0)
{
    return FirstValue(
               QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND CLASSE_CODE = "
                              "'%2' AND SOUS_CLASSE = 'A' AND DATE_SORTIE IS NULL AND ELEVE_ID <> %3")
                   .arg(annee)
                   .arg(classe)
                   .arg(saufId))
        .toInt();
}

// The level is fixed at 1. The texts are bound as parameters because they hold apostrophes and
// quotes, such as "Dégager l'idée", which would end a literal built by hand.
void InsereUniteTC(int id, const QString &matiere, int numero, const QString &code, const QString &libelle,
                   const QString &attendu)
{
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("INSERT INTO TC_GRILLE_EVALUATION (TC_GRILLE_EVALUATION_ID, CODE_MATIERE, NIVEAU, "
                       "NUMERO_UNITE, CODE_UNITE, LIBELLE_UNITE, ATTENDU_GENERIQUE) VALUES (:iId, :sMatiere, "
                       "1, :iNumero, :sCode, :sLibelle, :sAttendu)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("sMatiere")).SetAsString(matiere);
    q.ParamByName(QStringLiteral("iNumero")).SetAsInteger(numero);
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.ParamByName(QStringLiteral("sLibelle")).SetAsString(libelle);
    q.ParamByName(QStringLiteral("sAttendu")).SetAsString(attendu);
    q.ExecSQL();
}

// One module result to write: lettre goes to POURCENTAGE and note to COTE_CHIFFRE. The texts are
// UTF-8.
struct ResultatTC
{
    int matiere;
    int numero;
    const char *lettre;
    const char *note;
    const char *remarque;
};

// A function of its own because ASSERT_ macros need a void function and cannot be used in a
// constructor. A failed assertion leaves this function alone; the constructor carries on with the
// test marked as failed.
void EcritResultatsTC(TBulletinEleve &bulletin, std::initializer_list<ResultatTC> resultats)
{
    // Index 0 is the first period, so the results of both pupils land there.
    TBulletinElevePeriode *premiere = bulletin.GetPeriodes()->GetItem(0);
    for (const ResultatTC &r : resultats) {
        TBulletinEleveMatiere *ligne = premiere->GetMatieres()->GetByMatiereClasseId(r.matiere);
        ASSERT_NE(ligne, nullptr) << r.matiere;
        // The module is handed to the row's list and not deleted here. The list is saved after
        // each addition, so a failing save stops at the result concerned.
        auto *module = new TBulletinEleveMatiereModule;
        module->MODULE_NUM = r.numero;
        module->POURCENTAGE = QString::fromUtf8(r.lettre);
        module->COTE_CHIFFRE = QString::fromUtf8(r.note);
        module->REMARQUES = QString::fromUtf8(r.remarque);
        ligne->GetModules()->Add(module);
        ASSERT_TRUE(ligne->GetModules()->Save());
    }
}

} // namespace

// The copy is taken in the initialiser list, before the body changes GlobalParams, so the
// destructor can restore the state from before the fixture.
TroncCommunFixture::TroncCommunFixture() : sauve(GlobalParams)
{
    RegisterDemoSchema();
    RegisterEvaluationSchema();
    RegisterAbsencesSchema();
    RegisterInternshipsSchema();
    env = std::make_unique<TestDataModule>();
    school = BuildSchoolFixture({.students = 40, .year = kAnnee});
    // February belongs to the second calendar year of the school year, hence kAnnee + 1.
    Clock::SetFixed(TDateTime::EncodeDateTime(kAnnee + 1, 2, 15, 10, 0, 0));
    GlobalParams.ANNEE = kAnnee;
    GlobalParams.SRCINFELEV = QStringLiteral("QUIO");
    GlobalParams.NOM_ECOLE = QStringLiteral("Athénée « Œcuménique » & Co");
    GlobalParams.NOM_OFFIC = QStringLiteral("Athénée royal d'Ixelles");
    GlobalParams.ADRS_ECOLE = QStringLiteral("Rue des Écoles 12");
    GlobalParams.CP_ECOLE = QStringLiteral("1050");
    GlobalParams.LOCA_ECOLE = QStringLiteral("Ixelles");
    GlobalParams.TEL_ECOLE = QStringLiteral("02/555.12.12");
    GlobalParams.TRONC_ABCD = false;
    GlobalParams.TC_NO_NOTE = false;
    GlobalParams.SIGNATU_ON = false;

    eleveS1 = PremierEleveDeTC(kAnnee, QStringLiteral("1G"));
    // Leaves out the first pupil, otherwise both variables would hold the same id.
    eleveS1Bis = PremierEleveDeTC(kAnnee, QStringLiteral("1G"), eleveS1);
    eleveAutre = PremierEleveDeTC(kAnnee, QStringLiteral("2G"));
    if (!eleveS1 || !eleveS1Bis || !eleveAutre)
        throw std::runtime_error("fixture school without 1G A or 2G A pupils");
    // The S1 grid row below reuses this code under its own CLASSE_CODE.
    grille =
        FirstValue(QStringLiteral("SELECT MIN(GRILLE_CODE) FROM GRILLE WHERE CLASSE_CODE = '1G'")).toString();
    // Copying the 1G row gives S1 the same level and teaching type without repeating their values
    // here.
    ExecSql(QStringLiteral(
        "INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT) SELECT 'S1', "
        "DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT FROM CLASSE WHERE CLASSE_CODE = '1G'"));
    ExecSql(
        QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, DESCRIPTIF) VALUES ('S1', '%1', 'S1')")
            .arg(grille));
    ExecSql(
        QStringLiteral("INSERT INTO SOUSCLASSE (CLASSE_CODE, SOUS_CLASSE, IMPLANTATION, LIBELLE, TITULAIRE, "
                       "ANNEE_SCOLAIRE) SELECT 'S1', SOUS_CLASSE, IMPLANTATION, '1re S1 A', TITULAIRE, "
                       "ANNEE_SCOLAIRE FROM SOUSCLASSE WHERE CLASSE_CODE = '1G' AND SOUS_CLASSE = 'A' AND "
                       "ANNEE_SCOLAIRE = %1")
            .arg(kAnnee));
    // Runs once the class, grid and section rows of S1 exist. Just CLASSE_CODE changes, so both
    // pupils stay in section A, which was copied above.
    for (int id : {eleveS1, eleveS1Bis})
        ExecSql(
            QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = 'S1' WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
                .arg(id)
                .arg(kAnnee));

    InsereMatiere({kTcFrancais, QStringLiteral("Français"), 0, 0, {}, {}});
    InsereMatiere({kTcMaths, QStringLiteral("Mathématiques"), 0, 0, {}, {}});
    InsereMatiere({kTcEveil, QStringLiteral("Éveil"), 0, 0, {}, {}});
    InsereMatiere({kTcReligion, QStringLiteral("Religion"), 0, 0, {}, {}});
    // Links subjects to units: 9701 - 9600 = 101, matching unit code "0101". Likewise 9704 gives
    // 104 for "0104", while 9703 gives 103, which has no unit.
    ExecSql(QStringLiteral(
        "UPDATE MATIERES SET CODE_OFFICIEL = MATIEREID - 9600 WHERE MATIEREID BETWEEN 9701 AND "
        "9704"));
    // The 7 is the subject type that makes a subject part of the common core; religion has 0.
    InsereMatieresClasse(QStringLiteral("S1"), grille, kAnnee,
                         {{kTcFrancais, kTcFrancais, 1, 7, 0, 0, false},
                          {kTcReligion, kTcReligion, 2, 0, 0, 0, false},
                          {kTcMaths, kTcMaths, 3, 7, 0, 0, false},
                          {kTcEveil, kTcEveil, 4, 7, 0, 0, false}});
    // Inserted out of their order: the grid reads them by unit number. The
    // religion's code has a unit, but the subject is not of the common core.
    InsereUniteTC(3, QStringLiteral("0101"), 3, QStringLiteral("FR-U3"), QStringLiteral("Écrire"),
                  QStringLiteral("Rédiger un texte"));
    InsereUniteTC(1, QStringLiteral("0101"), 1, QStringLiteral("FR-U1"), QStringLiteral("Lire & comprendre"),
                  QStringLiteral("Dégager l'idée <principale> d'un \"texte\""));
    InsereUniteTC(2, QStringLiteral("0101"), 2, QStringLiteral("FR-U2"), QStringLiteral("Parler"),
                  QStringLiteral("S'exprimer"));
    InsereUniteTC(4, QStringLiteral("0102"), 1, QStringLiteral("MA-U1"), QStringLiteral("Nombres"),
                  QStringLiteral("Calculer"));
    InsereUniteTC(5, QStringLiteral("0102"), 2, QStringLiteral("MA-U2"), QStringLiteral("Géométrie"),
                  QStringLiteral("Construire"));
    InsereUniteTC(6, QStringLiteral("0104"), 1, QStringLiteral("RE-U1"), QStringLiteral("Dialogue"),
                  QStringLiteral("Dialoguer"));
    InsereModele({kTcModele,
                  QStringLiteral("S1"),
                  0,
                  TroisPeriodes(kAnnee),
                  ModeleBulletinGenerique(QStringLiteral("S1")),
                  false,
                  false,
                  {}});

    // Opened after the inserts above, since FindById below has to find the model just written.
    TEcole ecole(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt, false);
    TClassesBulletins *definitions = ecole.GetClassesBulletins();
    definitions->CreeDepuisModele(QStringLiteral("S1"), grille,
                                  ecole.GetModelesBulletins()->FindById(kTcModele));
    if (!definitions->Save())
        throw std::runtime_error("S1 definition not saved");
    DataModule1->SetSchoolParameter(4, QStringLiteral("Réunion des parents le 3 mars & le 4 (salle « A »)."));

    // A missing pupil also gives a null card, so the single check on bulletin covers eleve, which
    // is used again for the photo.
    TEleve *eleve = ecole.GetEleveById(eleveS1);
    TBulletinEleve *bulletin = eleve ? eleve->CreeBulletin() : nullptr;
    if (!bulletin)
        throw std::runtime_error("S1 card not made");
    // The rows cover the awkward cases: a letter with spaces and in lower case, "NC" without a
    // mark, and number 5, for which French has no unit since its units stop at 3.
    EcritResultatsTC(*bulletin, {{kTcFrancais, 1, "B", "17", "Très bien & précis"},
                                 {kTcFrancais, 2, " j ", "11", "À revoir"},
                                 {kTcFrancais, 3, "NC", "", "Non évalué"},
                                 {kTcFrancais, 5, "V", "", "Sans unité"},
                                 {kTcMaths, 1, "O", "", "Œuvre inachevée"}});
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    TBulletinElevePeriode *p1 = periodes->FindPeriode(1);
    p1->SetCommentaireTitulaire(QStringLiteral("Synthèse <\"bonne\"> & 'sérieuse'"));
    p1->REMARQUES_EDUCATEUR = QStringLiteral("Vie scolaire : Œuvre commune ≥ 2");
    TBulletinEleveMatiere *francais = p1->GetMatieres()->GetByMatiereClasseId(kTcFrancais);
    francais->SetCote(QStringLiteral("14"));
    francais->SetRemarques(QStringLiteral("Remarque à 5 €"));
    p1->GetMatieres()->Add(francais);
    periodes->Add(p1);
    TBulletinElevePeriode *p2 = periodes->FindPeriode(2);
    p2->SetCommentaireTitulaire(QStringLiteral("Deuxième période : en progrès"));
    p2->REMARQUES_EDUCATEUR = QStringLiteral("Calme en classe");
    periodes->Add(p2);
    // Both periods are changed and added first, then written by this one call.
    periodes->SaveAll();
    photo = QImage(60, 80, QImage::Format_RGB32);
    photo.fill(QColor(200, 30, 30));
    if (!eleve->SavePhoto(photo, true))
        throw std::runtime_error("photo not saved");

    TEleve *bis = ecole.GetEleveById(eleveS1Bis);
    TBulletinEleve *bulletinBis = bis ? bis->CreeBulletin() : nullptr;
    if (!bulletinBis)
        throw std::runtime_error("second S1 card not made");
    EcritResultatsTC(*bulletinBis, {{kTcFrancais, 2, "V", "14", ""}});
}

// GlobalParams and the clock outlive the fixture; left alone, later tests in the same process
// would run in 2026-2027 with a fixed time.
TroncCommunFixture::~TroncCommunFixture()
{
    GlobalParams = sauve;
    Clock::Reset();
}
