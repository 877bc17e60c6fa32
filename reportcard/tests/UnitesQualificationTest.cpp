// The grouped option and the learning path of a qualifying grid, and the
// pupils' unit results: the checks as tables, the writes on the small demo
// school (one transaction, nothing left behind by a failure).

#include "reportcard/tests/VariablesFixture.h"

#include "core/base/Messages.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "reportcard/UnitesQualification.h"
#include "reportcard/VariablesBulletin.h"

#include <string>
#include <string_view>

namespace {

// Lets a failure message stream the error text, as a QString has no operator<< for a standard
// stream.
std::string TraceUQ(const QString &s)
{
    return s.toStdString();
}

// Every statement of that kind on the table fails until removed.
class PanneTableUQ
{
public:
    // Installs a trigger that raises an error for each row touched by the given statement. Table
    // and event are pasted into the SQL, since neither can be a bound parameter, so pass plain
    // constants. The trigger name is fixed: outside PostgreSQL two of these objects cannot exist
    // at once, even on different tables.
    PanneTableUQ(const char *table, const char *quand) : m_table(QString::fromLatin1(table))
    {
        TDatabase *db = DataModule1->DBItm;
        if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
            // PostgreSQL triggers call a function, so it comes first. The destructor drops the
            // trigger and leaves the function, which is why this is CREATE OR REPLACE.
            db->Execute(
                QStringLiteral("CREATE OR REPLACE FUNCTION panne_uq() RETURNS trigger LANGUAGE plpgsql "
                               "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
            db->Execute(
                QStringLiteral("CREATE TRIGGER panne_uq BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION "
                               "panne_uq()")
                    .arg(QLatin1String(quand), m_table));
        } else {
            // RAISE(ABORT) undoes the failing statement but keeps the transaction open, so the
            // rollback is left to the code under test.
            db->Execute(QStringLiteral("CREATE TRIGGER panne_uq BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, "
                                       "'panne simulée'); END")
                            .arg(QLatin1String(quand), m_table));
        }
    }
    // Must run once the failed transaction has ended: PostgreSQL rejects further statements, this
    // DROP included, inside an aborted one.
    ~PanneTableUQ()
    {
        TDatabase *db = DataModule1->DBItm;
        if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
            db->Execute(QStringLiteral("DROP TRIGGER panne_uq ON %1").arg(m_table));
        else
            db->Execute(QStringLiteral("DROP TRIGGER panne_uq"));
    }

private:
    // Kept for the destructor, because PostgreSQL needs the table name to drop a trigger.
    QString m_table;
};

} // namespace

TEST(ParcoursUQ, CodesDOptionSelonLaBranche)
{
    const QString obligatoire = QStringLiteral("Le code de l'option groupée est obligatoire.");
    const QString chiffres = QStringLiteral("Le code de l'option groupée doit comprendre 4 chiffres.");
    // An empty attendu means the code is accepted. Spaces are trimmed first, so "   " counts as
    // missing and " 8327 " passes. "123" is refused either way, while the five digits of "12345"
    // pass when the option comes from a profile and are refused when typed.
    struct Cas
    {
        const char *code;
        bool profil;
        QString attendu;
    } cas[] = {
        {"", true, obligatoire},   {"   ", false, obligatoire},  {"123", true, chiffres},
        {"123", false, chiffres},  {"12345", true, QString()},   {"12345", false, chiffres},
        {"8327", true, QString()}, {" 8327 ", false, QString()},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.code) + (c.profil ? " profil" : " saisi"));
        EXPECT_EQ(ControleCodeOptionPEQ(QString::fromLatin1(c.code), c.profil), c.attendu);
    }
}

TEST(ParcoursUQ, AnneesDeValidationSelonLArticle45)
{
    const QString art45 = QStringLiteral("Pour les articles 45, l'année de validation doit être 1 ou 2");
    const QString autres = QStringLiteral("L'année de validation doit être comprise entre 4 et 7");
    // With article 45 the year is 1 or 2, otherwise 4 to 7. The whole text is read, so "56" is
    // refused although it starts with a 5. An empty year passes here; the check of the rows
    // reports a missing year with its own message.
    struct Cas
    {
        const char *annee;
        bool article45;
        QString attendu;
    } cas[] = {
        {"1", true, QString()},  {"2", true, QString()}, {"3", true, art45},    {"0", true, art45},
        {"x", true, art45},      {"", true, QString()},  {"3", false, autres},  {"4", false, QString()},
        {"7", false, QString()}, {"8", false, autres},   {"56", false, autres}, {" 5 ", false, QString()},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.annee) + (c.article45 ? " art45" : ""));
        EXPECT_EQ(ControleAnneeValidationUQ(QString::fromLatin1(c.annee), c.article45), c.attendu);
    }
}

TEST(ParcoursUQ, NombreDUQEtTypeDEtude)
{
    // A smaller number is honoured unless the last row already holds a unit: "1" for 3 rows gives
    // 1 when that row is free, but goes back to 3 and sets retablit when it is not. "0" becomes 1,
    // and text that is not a number, such as "" or "3,", keeps the current count. Growing is
    // allowed in both situations.
    struct Cas
    {
        const char *saisie;
        int lignes;
        bool derniereAvecUnite;
        int attendu;
        bool retablit;
    } cas[] = {
        {"3", 1, false, 3, false},  {"3", 3, true, 3, false},  {"1", 3, true, 3, true},
        {"1", 3, false, 1, false},  {"0", 3, false, 1, false}, {"", 2, false, 2, false},
        {"3,", 2, false, 2, false}, {"5", 2, true, 5, false},  {"", 2, true, 2, false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.saisie) + " / " + std::to_string(c.lignes));
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // its output untouched.
        bool retablit = !c.retablit;
        EXPECT_EQ(AjusteNombreUQ(QString::fromLatin1(c.saisie), c.lignes, c.derniereAvecUnite, retablit),
                  c.attendu);
        EXPECT_EQ(retablit, c.retablit);
    }

    // Types 2 and 3 give "P" and "TQ" directly. Type 5 depends on the class code: "R D2 P 45"
    // gives "P", and both "TQ" and "TP" in the code give "TQ". Article 45 overrides this with
    // "ALT45", and type 1 gives nothing.
    struct Type
    {
        int type;
        const char *classe;
        bool article45;
        const char *attendu;
    } types[] = {
        {2, "5 P", false, "P"},          {3, "5 TQ", false, "TQ"},    {5, "R D2 P 45", false, "P"},
        {5, "R D3 TQ", false, "TQ"},     {5, "R D3 TP", false, "TQ"}, {2, "5 P", true, "ALT45"},
        {5, "R D2 P 45", true, "ALT45"}, {1, "1G", false, ""},
    };
    for (const Type &t : types) {
        SCOPED_TRACE(t.classe);
        EXPECT_EQ(TypeEtudeUQ(t.type, QString::fromLatin1(t.classe), t.article45),
                  QString::fromLatin1(t.attendu));
    }
}

// The rows in order: the first refusal wins, a profile row is never checked,
// one empty row is an empty path.
TEST(ParcoursUQ, ControleDesLignesAvantLEnregistrement)
{
    // FLG_INTERNE separates the two kinds of unit: false for a unit of the official profile, true
    // for one the school made itself. A row holding the second kind is checked like a new row.
    TDetailUAA profil;
    profil.FLG_INTERNE = false;
    TDetailUAA propre;
    propre.FLG_INTERNE = true;
    // A row that passes, placed before or after a faulty one to show that the reported row number
    // is that of the faulty row.
    const TLigneParcoursUQ bonne{nullptr, QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("Accueil"),
                                 QStringLiteral("ACC")};
    // Blank in each column, so it would be refused at once if it were checked; being accepted
    // shows that it is skipped.
    const TLigneParcoursUQ profilVide{&profil, QString(), QString(), QString(), QString()};
    struct Cas
    {
        const char *nom;
        QList<TLigneParcoursUQ> lignes;
        int type;
        bool article45;
        TControleParcoursUQ::Etat etat;
        QString message;
        // Both count from 0, the columns being number, year, label and abbreviation; a missing
        // abbreviation in the second row gives 1 and 3. Both are -1 when nothing is refused. A
        // missing teaching type points to row 0 but to no column, as no cell is at fault.
        int ligne, colonne;
    } cas[] = {
        {"une ligne vide",
         {{nullptr, QStringLiteral("1"), {}, {}, {}}},
         3,
         false,
         TControleParcoursUQ::Vide,
         {},
         -1,
         -1},
        {"libellé seul",
         {{nullptr, QStringLiteral("1"), {}, QStringLiteral("Accueil"), {}}},
         3,
         false,
         TControleParcoursUQ::Refuse,
         QStringLiteral("Une année de validation est obligatoire pour l'UQ n°1"),
         0,
         1},
        {"numéro manquant",
         {bonne, {nullptr, QString(), QStringLiteral("6"), {}, QStringLiteral("X")}},
         3,
         false,
         TControleParcoursUQ::Refuse,
         QStringLiteral("Un numéro est obligatoire pour l'UQ"),
         1,
         0},
        {"numéro non entier",
         {{nullptr, QStringLiteral("a"), QStringLiteral("5"), {}, QStringLiteral("X")}, bonne},
         3,
         false,
         TControleParcoursUQ::Refuse,
         QStringLiteral("Le numéro de l'UQ doit être un nombre entier : a"),
         0,
         0},
        {"abréviation manquante",
         {bonne,
          {&propre, QStringLiteral("2"), QStringLiteral("6"), QStringLiteral("Vente"), QStringLiteral(" ")}},
         3,
         false,
         TControleParcoursUQ::Refuse,
         QStringLiteral("Une abréviation est obligatoire pour l'UQ n°2"),
         1,
         3},
        {"abréviation trop longue",
         {{nullptr, QStringLiteral("4"), QStringLiteral("5"), {}, QString(21, QLatin1Char('A'))}},
         3,
         false,
         TControleParcoursUQ::Refuse,
         QStringLiteral("L'abréviation de l'UQ n°4 ne peut dépasser 20 caractères."),
         0,
         3},
        {"année hors limites",
         {{nullptr, QStringLiteral("1"), QStringLiteral("3"), {}, QStringLiteral("X")}},
         3,
         false,
         TControleParcoursUQ::Refuse,
         QStringLiteral("L'année de validation doit être comprise entre 4 et 7"),
         0,
         1},
        {"article 45",
         {{nullptr, QStringLiteral("1"), QStringLiteral("2"), {}, QStringLiteral("X")}},
         5,
         true,
         TControleParcoursUQ::Valide,
         {},
         -1,
         -1},
        {"sans type d'enseignement",
         {bonne},
         0,
         false,
         TControleParcoursUQ::Refuse,
         QStringLiteral("Quio n'arrive pas à retrouver le type d'enseignement de la classe."),
         0,
         -1},
        {"profil ignoré", {profilVide, bonne}, 3, false, TControleParcoursUQ::Valide, {}, -1, -1},
        {"profil seul", {profilVide}, 3, false, TControleParcoursUQ::Valide, {}, -1, -1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The last argument is the switch that makes profile rows count; it is off for the whole
        // table and turned on in the check after the loop.
        const TControleParcoursUQ r = ControleParcoursUQ(c.lignes, c.type, c.article45, false);
        EXPECT_EQ(r.etat, c.etat);
        EXPECT_EQ(r.Message, c.message);
        EXPECT_EQ(r.Ligne, c.ligne);
        EXPECT_EQ(r.Colonne, c.colonne);
    }
    // The school of the per-school switch writes the profile rows too.
    EXPECT_EQ(ControleParcoursUQ({profilVide, bonne}, 3, false, true).Message,
              QStringLiteral("Un numéro est obligatoire pour l'UQ"));
}

TEST(ResultatsUQ, ValeursAutoriseesEtAnneeDeSaisie)
{
    // Left with its default values, it stands for a cell that has no result yet.
    TEleveUAA jamais;
    TEleveUAA cetteAnnee;
    cetteAnnee.ANNEE_SCOLAIRE = 2024;
    TEleveUAA anneePassee;
    anneePassee.ANNEE_SCOLAIRE = 2023;
    const QString valeurs = QStringLiteral(
        "Les valeurs autorisées sont : V (Validée) - NV (Non Validée) - ECA (En cours d'acquisition)");
    // Accepted entries are trimmed and put in upper case, so " nV " gives "NV", and an empty entry
    // is accepted to clear a result. A row of another school year is refused even for a valid "V",
    // and a null row has its own state. Texte is empty whenever the entry is not accepted.
    struct Cas
    {
        const TEleveUAA *ligne;
        const char *saisie;
        TSaisieResultatUQ::Etat etat;
        QString texte, message;
    } cas[] = {
        {&jamais, "eca", TSaisieResultatUQ::Accepte, QStringLiteral("ECA"), {}},
        {&cetteAnnee, "v", TSaisieResultatUQ::Accepte, QStringLiteral("V"), {}},
        {&cetteAnnee, " nV ", TSaisieResultatUQ::Accepte, QStringLiteral("NV"), {}},
        {&cetteAnnee, "", TSaisieResultatUQ::Accepte, QString(), {}},
        {&cetteAnnee, "A", TSaisieResultatUQ::Refuse, QString(), valeurs},
        {&jamais, "VV", TSaisieResultatUQ::Refuse, QString(), valeurs},
        {&anneePassee, "V", TSaisieResultatUQ::AutreAnnee, QString(),
         QStringLiteral(
             "Ces résultats ont été introduits dans l'année scolaire 2023-2024.  Ils ne peuvent être "
             "modifiés que dans cette année scolaire.")},
        {nullptr, "V", TSaisieResultatUQ::SansResultat, QString(),
         QStringLiteral("Le résultat n'a pas été mémorisé\r\nVeuillez contacter le support technique.")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.saisie);
        // 2024 is the current school year, so the row of 2023 counts as another year's.
        const TSaisieResultatUQ s = ValideResultatUQ(c.ligne, QString::fromLatin1(c.saisie), 2024);
        EXPECT_EQ(s.etat, c.etat);
        EXPECT_EQ(s.Texte, c.texte);
        EXPECT_EQ(s.Message, c.message);
    }

    TEleveUAA stocke;
    // Gives the row the look of a stored one; a new row has -1, as the last test shows.
    stocke.Id = 5;
    stocke.RESULTAT = QStringLiteral("V");
    stocke.ANNEE_SCOLAIRE = 2024;
    EXPECT_TRUE(ResultatUQInchange(stocke, QStringLiteral("V"), 2024));
    EXPECT_FALSE(ResultatUQInchange(stocke, QStringLiteral("NV"), 2024));
    // Same text but no school year: this counts as a change, so that saving can stamp the year.
    stocke.ANNEE_SCOLAIRE = 0;
    EXPECT_FALSE(ResultatUQInchange(stocke, QStringLiteral("V"), 2024));
    // Leaving an empty cell empty is no change, so merely passing through the grid calls for no
    // write.
    EXPECT_TRUE(ResultatUQInchange(jamais, QString(), 2024));
    EXPECT_FALSE(ResultatUQInchange(jamais, QStringLiteral("ECA"), 2024));
}

// A fifth-year pupil of "5G" taught as technical qualification, whose grid
// has no grouped option yet.
class ParcoursUQEcole : public VariablesFixture
{
protected:
    // Both updates come before Recharge, so the objects are loaded with them. Teaching type 3 is
    // what makes the units saved below "TQ", and the cleared option code lets the tests see
    // whether a save wrote one.
    void SetUp() override
    {
        Sql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 3 WHERE CLASSE_CODE = '5G'"));
        eleveId = EleveDe(QStringLiteral("5G"));
        ASSERT_GT(eleveId, 0);
        grilleCode = GrilleDe(eleveId);
        Sql(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = NULL WHERE CLASSE_CODE = '5G'"));
        Recharge();
    }
    // Loads the school again from the database. The pupil pointer is cleared first because it came
    // from the TEcole that make_unique replaces. The grid pointer is fetched again for the same
    // reason, so a test must not keep older copies of either across a call.
    void Recharge()
    {
        eleve = nullptr;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(eleveId);
        ASSERT_NE(eleve, nullptr);
        grilleEleve = eleve->GetGrille();
        ASSERT_NE(grilleEleve, nullptr);
    }
    // Reads the table itself, not the loaded grid, so a test can compare what is stored with what
    // is in memory.
    QVariant CodeStocke() const
    {
        return FirstValue(QStringLiteral("SELECT CODE_OPTION_GRP FROM GRILLE WHERE CLASSE_CODE = '5G' AND "
                                         "GRILLE_CODE = '%1'")
                              .arg(grilleCode));
    }
    // "number|year|label|abbreviation|type|internal" of the option's rows.
    static QStringList Unites(const QString &option)
    {
        // Goes straight to the table, so changes still pending in the unit list do not show.
        // Sorting by number keeps the result independent of the order of insertion.
        QStringList l;
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("SELECT NUM_UUA, ANNEE_VALIDATION, LIBELLE_UQ, ABREVIATION_UQ, TYPE_ETUDE, "
                           "FLG_INTERNE FROM LISTE_UAA WHERE NUM_OPTION = :sOption ORDER BY NUM_UUA"));
        q.ParamByName(QStringLiteral("sOption")).SetAsString(option);
        q.Open();
        for (; !q.Eof(); q.Next())
            l << QStringList{q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                             q.Fields(3).AsString(), q.Fields(4).AsString(), q.Fields(5).AsString()}
                     .join(QLatin1Char('|'));
        return l;
    }

    QString grilleCode;
    // Points into the current school and is renewed by Recharge.
    TGrille *grilleEleve = nullptr;
};

TEST_F(ParcoursUQEcole, LeCodeEtLesUnitesSontEcritsEnsemble)
{
    // A null unit marks a row with nothing stored yet. The spaces around " Accueil " are there to
    // show that the label is trimmed before it is stored.
    QList<TLigneParcoursUQ> lignes{
        {nullptr, QStringLiteral("1"), QStringLiteral("5"), QStringLiteral(" Accueil "),
         QStringLiteral("ACC")},
        {nullptr, QStringLiteral("2"), QStringLiteral("6"), QStringLiteral("Vente"), QStringLiteral("VTE")}};
    // The first flag is true while the code is still to be stored, and false in the second save
    // below, where it already is. The second flag is article 45, which decides the stored study
    // type.
    TParcoursUQ p{ecole.get(), grilleEleve, QStringLiteral("8327"), true, false, false};
    QString erreur;
    ASSERT_EQ(EnregistreParcoursUQ(p, lignes, erreur), TEcritureParcoursUQ::Ecrit) << TraceUQ(erreur);
    EXPECT_EQ(CodeStocke().toString(), QStringLiteral("8327"));
    // The grid in memory has to follow the table, as the pupil's option is read from it below.
    EXPECT_EQ(grilleEleve->GetCodeOptionGrp(), QStringLiteral("8327"));
    EXPECT_EQ(Unites(QStringLiteral("8327")),
              (QStringList{QStringLiteral("1|5|Accueil|ACC|TQ|1"), QStringLiteral("2|6|Vente|VTE|TQ|1")}));
    // The save puts the units it created back into the rows. That is why the second save below
    // updates units 1 and 2 and the table ends with three rows, not five.
    ASSERT_NE(lignes.at(0).Unite, nullptr);
    ASSERT_NE(lignes.at(1).Unite, nullptr);
    // The pupil's units are the school's own while the option has no
    // official unit.
    EXPECT_EQ(UnitesOptionEleve(eleve, CodeOptionEleve(eleve)),
              (QList<TDetailUAA *>{lignes.at(0).Unite, lignes.at(1).Unite}));

    // Changed and added later, the code already stored; an article-45
    // pupil's units are "ALT45".
    lignes[1].Libelle = QStringLiteral("Vente conseil");
    lignes.append(
        {nullptr, QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("Stage"), QStringLiteral("STG")});
    TParcoursUQ suite{ecole.get(), grilleEleve, QStringLiteral("8327"), false, true, false};
    // The study type of the two older units changes from "TQ" to "ALT45" along with the new one.
    // Years 5 and 6 are written although article 45 is set: the year limits belong to
    // ControleParcoursUQ, which this test does not call.
    ASSERT_EQ(EnregistreParcoursUQ(suite, lignes, erreur), TEcritureParcoursUQ::Ecrit) << TraceUQ(erreur);
    EXPECT_EQ(Unites(QStringLiteral("8327")), (QStringList{QStringLiteral("1|5|Accueil|ACC|ALT45|1"),
                                                           QStringLiteral("2|6|Vente conseil|VTE|ALT45|1"),
                                                           QStringLiteral("3|2|Stage|STG|ALT45|1")}));
}

// A missing grid row or a failed unit write: neither the code nor any unit
// is stored, and the list, the rows and the grid's code are as they were.
TEST_F(ParcoursUQEcole, UnEchecNeLaisseRienDEcrit)
{
    // Puts one unit in the table and in the list before the failures, so that an undone change and
    // an undone addition can both be seen.
    TListeUAA *liste = ecole->GetListeUAA();
    auto *existante = new TDetailUAA;
    existante->NUM_OPTION = QStringLiteral("8327");
    existante->NUM_UUA = 1;
    existante->ANNEE_VALIDATION = 5;
    existante->LIBELLE_UQ = QStringLiteral("Accueil");
    existante->ABREVIATION_UQ = QStringLiteral("ACC");
    existante->FLG_INTERNE = true;
    existante->TYPE_ETUDE = QStringLiteral("TQ");
    // The list takes the pointer, and the test keeps using it to look at the unit after each
    // failure.
    liste->Add(existante);
    ASSERT_TRUE(liste->Save());
    const int avant = liste->Count();

    // A grid whose code matches no row of GRILLE. Its school is set by hand because it was not
    // loaded from one.
    TGrille inconnue(QStringLiteral("5G"), QStringLiteral("INCONNUE"));
    inconnue.Ecole = ecole.get();
    struct Cas
    {
        const char *nom;
        TGrille *grille;
        bool panne;
        TEcritureParcoursUQ attendu;
        // The default spares the first two cases from naming a code; only the last gives its own.
        const char *code = "8327";
    } cas[] = {
        {"grille introuvable", &inconnue, false, TEcritureParcoursUQ::GrilleIntrouvable},
        {"écriture des unités en panne", grilleEleve, true, TEcritureParcoursUQ::Erreur},
        // The grid keeps four digits: refused inside the transaction, told after it.
        {"code refusé par la grille", grilleEleve, false, TEcritureParcoursUQ::Erreur, "83275"},
    };
    // The cases share the same school, list and grid, so each must leave them as it found them or
    // the next would start from a wrong state.
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The first row changes the stored unit from year 5 to 6 and gives it a new label; the
        // second adds one. The trigger blocks INSERT alone, so the change to the first unit has to
        // be undone by the failed save, not by the trigger.
        QList<TLigneParcoursUQ> lignes{{existante, QStringLiteral("1"), QStringLiteral("6"),
                                        QStringLiteral("Accueil client"), QStringLiteral("ACC")},
                                       {nullptr, QStringLiteral("2"), QStringLiteral("6"),
                                        QStringLiteral("Vente"), QStringLiteral("VTE")}};
        TParcoursUQ p{ecole.get(), c.grille, QString::fromLatin1(c.code), true, false, false};
        QString erreur;
        // Held by pointer because just one case needs the trigger, and so that it can be dropped
        // before the checks that follow.
        std::unique_ptr<PanneTableUQ> panne;
        if (c.panne)
            panne = std::make_unique<PanneTableUQ>("LISTE_UAA", "INSERT");
        ScriptedMessageResponder boites;
        EXPECT_EQ(EnregistreParcoursUQ(p, lignes, erreur), c.attendu);
        // No message box may appear during the save: the text comes back in erreur for the caller
        // to show.
        EXPECT_TRUE(boites.Shown().isEmpty());
        // A missing grid is told by the returned value alone, with no text; the two other failures
        // must bring one.
        EXPECT_EQ(erreur.isEmpty(), c.attendu == TEcritureParcoursUQ::GrilleIntrouvable);
        // Compared as a string_view because comparing two const char pointers would compare
        // addresses, not text.
        if (std::string_view(c.code) != "8327")
            EXPECT_TRUE(erreur.contains(QStringLiteral("support technique"))) << erreur.toStdString();
        panne.reset();
        // From here the table is checked first, then the objects in memory, as a rollback in the
        // database does not undo the latter by itself.
        EXPECT_TRUE(CodeStocke().isNull());
        EXPECT_EQ(grilleEleve->GetCodeOptionGrp(), QString());
        EXPECT_EQ(Unites(QStringLiteral("8327")), (QStringList{QStringLiteral("1|5|Accueil|ACC|TQ|1")}));
        EXPECT_EQ(liste->Count(), avant);
        // A unit left in the row would make a later save treat it as already stored.
        EXPECT_EQ(lignes.at(1).Unite, nullptr);
        EXPECT_EQ(existante->ANNEE_VALIDATION, 5);
        EXPECT_EQ(existante->LIBELLE_UQ, QStringLiteral("Accueil"));
    }
    // The list saves again afterwards, with nothing pending from the failure.
    EXPECT_FALSE(liste->IsModified());
}

// A result typed in a new cell is stored with its school year; emptied, it
// keeps its row stamped with the year; a failed write leaves the cell's row
// new and unlisted.
TEST_F(ParcoursUQEcole, ResultatsStockesAvecLeurAnnee)
{
    QList<TLigneParcoursUQ> lignes{{nullptr, QStringLiteral("1"), QStringLiteral("5"),
                                    QStringLiteral("Accueil"), QStringLiteral("ACC")}};
    TParcoursUQ p{ecole.get(), grilleEleve, QStringLiteral("8327"), true, false, false};
    QString erreur;
    ASSERT_EQ(EnregistreParcoursUQ(p, lignes, erreur), TEcritureParcoursUQ::Ecrit);
    // Prepares one row per year and period for the unit. The result objects it makes for empty
    // cells are listed in Nouveaux until they are stored.
    TLignesGrilleUAA grille = AjouteLignesGrilleUAA(eleve, {lignes.at(0).Unite});
    // The test uses rows 0 and 4, so it stops here if the grid is shorter than the six rows it
    // counts on.
    ASSERT_GE(grille.Lignes.size(), 6);
    TEleveUAAs *resultats = eleve->GetUAAs();
    // Results as stored, sorted by id and so in the order they were inserted: a result of year 4
    // added later comes after the one of year 5.
    const auto stocke = [this]() -> QString {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("SELECT ANNEE_VALIDATION, PERIODE, RESULTAT, ANNEE_SCOLAIRE FROM ELEVE_UAA "
                           "WHERE ELEVE_ID = :iEleve ORDER BY ELEVE_UAA_ID"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.Open();
        QStringList l;
        for (; !q.Eof(); q.Next())
            l << QStringList{q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                             q.Fields(3).AsString()}
                     .join(QLatin1Char('|'));
        return l.join(QLatin1Char(';'));
    };

    // "5e année - Période 2" (rows: 4e année 1-3, 5e année 1-3).
    TEleveUAA *cellule = grille.Lignes.at(4).Resultats.at(0);
    // Noted before the first save, so the test can check that exactly one object leaves the list
    // of new ones.
    const size_t nouveaux = grille.Nouveaux.size();
    ASSERT_TRUE(EnregistreResultatUQ(*resultats, grille, cellule, QStringLiteral("ECA"), kAnnee, erreur))
        << TraceUQ(erreur);
    EXPECT_EQ(stocke(), QStringLiteral("5|2|ECA|2024"));
    EXPECT_EQ(grille.Nouveaux.size(), nouveaux - 1);
    // Finding the same pointer shows that the cell's own object moved to the pupil's results, so
    // the grid needs no reload after a save.
    EXPECT_EQ(resultats->Find(lignes.at(0).Unite, 5, 2, false), cellule);

    // Emptied: the row stays, stamped with the year.
    ASSERT_TRUE(EnregistreResultatUQ(*resultats, grille, cellule, QString(), kAnnee, erreur));
    EXPECT_EQ(stocke(), QStringLiteral("5|2||2024"));

    // Row 0 is year 4, period 1, still without a stored result, so saving it needs an INSERT.
    TEleveUAA *autre = grille.Lignes.at(0).Resultats.at(0);
    {
        // The inner block ends the trigger's life before the retry below.
        PanneTableUQ panne("ELEVE_UAA", "INSERT");
        EXPECT_FALSE(EnregistreResultatUQ(*resultats, grille, autre, QStringLiteral("V"), kAnnee, erreur));
    }
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_EQ(stocke(), QStringLiteral("5|2||2024"));
    // The object is back to its unsaved state: no text, Id -1, still among the new ones and absent
    // from the pupil's results. The retry below depends on that, since it uses the same cell
    // again.
    EXPECT_EQ(autre->RESULTAT, QString());
    EXPECT_EQ(autre->Id, -1);
    EXPECT_EQ(grille.Nouveaux.size(), nouveaux - 1);
    EXPECT_EQ(resultats->Find(lignes.at(0).Unite, 4, 1, false), nullptr);
    // Typed again once the table works: stored.
    ASSERT_TRUE(EnregistreResultatUQ(*resultats, grille, autre, QStringLiteral("V"), kAnnee, erreur))
        << TraceUQ(erreur);
    // The retry adds one row and leaves the emptied result of year 5 as it was.
    EXPECT_EQ(stocke(), QStringLiteral("5|2||2024;4|1|V|2024"));
}
