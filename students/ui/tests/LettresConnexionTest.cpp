// The platform's connection letters: the data trees of the old letters, of
// the new letters and of the mail, the one rule choosing a letter's body,
// the RTF filling of the school's models, and what reaches the preview or
// the mail window (nothing is shown: hooks answer).

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "documents/Class_DocUsers.h"
#include "documents/tests/PrintableArea.h"
#include "documents/ui/Frm_EnvoiMailGenerique.h"
#include "documents/ui/ReportTreeItems.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "shell/tests/ShellTestRows.h"
#include "students/ui/LettresConnexion.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QTreeWidget>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Checks the letters that give parents and pupils their login details, from the filled data trees
// down to the pages handed to a preview hook. The fixture builds a demo school, sorts its current
// pupils by level and stores the two body models, 112 and 113, before a test starts. A test then
// creates accounts linked to chosen pupils, calls a filling or printing function, and reads the
// result back as "name=value" pairs or as page text. Global settings, the database and the preview
// hook are shared state, so setup order and the clean-up guards matter.
struct LcSchemasFirst
{
    // Registering the schema in a base-class constructor makes it run before the members of the
    // fixture, and so before BuildSchoolFixture() fills a database.
    LcSchemasFirst() { RegisterDemoSchema(); }
};

// Returns the value of the first pair with this name. The "=" is part of the prefix, so asking for
// "Nom" does not pick up "NomEleve=...", and a value that itself holds "=" comes back whole.
QString Champ(const QStringList &paires, const QString &nom)
{
    const QString prefixe = nom + QLatin1Char('=');
    for (const QString &p : paires)
        if (p.startsWith(prefixe))
            return p.mid(prefixe.size());
    // A marker instead of an empty string lets a test tell a field that was left out from one that
    // was written empty.
    return QStringLiteral("<absent>");
}

// The words CORPS SECONDAIRE and CORPS FONDAMENTAL show which model was chosen. The fields stand
// between single blanks, which lets a test look for a value with its blanks, such as " abcdefgh ".
const QByteArray kCorpsS = "{\\rtf1\\ansi CORPS SECONDAIRE [NomResponsable] [Login] [MotPasse] [NomEleve] [ClasseEleve] "
                           "[NomEcole]\\par}";
const QByteArray kCorpsF = "{\\rtf1\\ansi CORPS FONDAMENTAL [NomResponsable] [Login]\\par}";

// LcSchemasFirst must stay first in the base list: C++ builds bases in that order, and then the
// members in the order of their declaration.
class LettresConnexionTest : private LcSchemasFirst, public ::testing::Test
{
protected:
    // `school` can be built in the initializer list because `env`, declared before it, already
    // exists at that point.
    LettresConnexionTest() : school(BuildSchoolFixture())
    {
        // The school object is created for the same year as the fixture's rows, and the global
        // year is set before it so that the two agree.
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        for (int id : school.studentIds) {
            // Pupils who have left or who have no class are skipped. The tests can therefore read
            // Classe on members of both lists without a null check, but must first assert the list
            // sizes they need.
            TEleve *e = ecole->GetEleveById(id);
            if (!e || e->FlgSortie || !e->Classe)
                continue;
            (e->IsClasseFondamental() ? fondamentaux : secondaires) << e;
        }
        // Both models exist at the start of each test; a test that needs one gone removes it with
        // SupprimeModele().
        Modele(112, kCorpsS);
        Modele(113, kCorpsF);
    }

    // The documents' table as the school's database holds it (registering
    // its schema would outlive this suite in the test program).
    void Modele(int id, const QByteArray &rtf, bool adresse = false)
    {
        {
            // IF NOT EXISTS lets this run again on each call, since the constructor alone calls
            // Modele() twice. The inner block ends this query before the next one starts.
            TQuery t(DataModule1->DBItm);
            t.SQL().Add(QStringLiteral("CREATE TABLE IF NOT EXISTS DOCUMENT_USER (DOCUMENT_USER_ID INTEGER PRIMARY "
                                       "KEY, LIBELLE VARCHAR(250), TYPE_DOC INTEGER, CONTENU TEXT, FLG_EN_TETE "
                                       "INTEGER, FLG_ADRESSE INTEGER, TYPE_ENVOI INTEGER, FLG_VIREMENT INTEGER)"));
            t.ExecSQL();
        }
        // Deleting first turns the call into a replacement. DOCUMENT_USER_ID is the primary key,
        // so inserting 112 a second time would otherwise be refused, and one test stores the
        // models again for each of its cases.
        SupprimeModele(id);
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO DOCUMENT_USER (DOCUMENT_USER_ID, LIBELLE, TYPE_DOC, CONTENU, "
                                   "FLG_EN_TETE, FLG_ADRESSE, TYPE_ENVOI, FLG_VIREMENT) "
                                   "VALUES (:iId, :sLibelle, 11, :sContenu, 1, :iAdresse, 0, 0)"));
        // The address flag is the one flag a test can vary; the type (11), the heading flag (1)
        // and the two zeros are fixed in the statement.
        q.ParamByName(QStringLiteral("iAdresse")).SetAsInteger(adresse ? 1 : 0);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("sLibelle")).SetAsString(QStringLiteral("Lettre Lumeval %1").arg(id));
        // Latin-1 maps each byte to one character, and the two bodies are plain ASCII, so the RTF
        // is stored unchanged.
        q.ParamByName(QStringLiteral("sContenu")).SetAsString(QString::fromLatin1(rtf));
        q.ExecSQL();
    }
    void SupprimeModele(int id)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ExecSQL();
    }

    // A new account linked, in this order, to these pupils (active unless
    // listed in `inactifs`).
    TParent *Compte(const QString &nom, bool second, const QList<TEleve *> &eleves,
                    const QList<TEleve *> &inactifs = {})
    {
        // The account is handed to the school's list and is not deleted here. Callers use the
        // returned pointer while `ecole` is alive.
        auto *c = new TParent;
        c->NOM = nom;
        c->PRENOM = QStringLiteral("Anne");
        // The counter gives accounts of one test different logins, "login1" then "login2", even
        // when they share a name, as the "Martin" and "Niveau" accounts do.
        c->CODE_LOGIN = QStringLiteral("login") + QString::number(++m_compte);
        c->MOT_PASSE = QStringLiteral("abcdefgh");
        c->FLG_STATUT = true;
        c->FLG_RESP2 = second;
        ecole->GetParents()->Add(c);
        // The account is saved before the links are made because each link copies c->Id into
        // PARENT_ID.
        ecole->GetParents()->Save();
        for (TEleve *e : eleves) {
            auto *l = new TParentEleve;
            l->ELEVE_ID = e->ELEVE_ID;
            l->PARENT_ID = c->Id;
            // The link itself carries the active flag, so a pupil can be inactive for one account
            // and active for another. Links are added in the order of `eleves`, which the tests
            // rely on.
            l->FLG_STATUT = !inactifs.contains(e);
            l->FLG_RESP2 = second;
            ecole->GetParentsEleves()->Add(l);
        }
        ecole->GetParentsEleves()->Save();
        return c;
    }

    void Adresse(TEleve *e)
    {
        // GetAdresse() is read into a local, changed and written back with SetAdresse(); fields
        // not named below keep the values they had.
        tAdresseEleve a = e->GetAdresse();
        a.ADRESSE = QStringLiteral("Rue des Tilleuls");
        a.NUMERO = QStringLiteral("7");
        // The two box numbers differ in form on purpose: a bare "2" is expected to print as "bte
        // 2", while "b3" is expected to print as it stands.
        a.NUM_BOITE = QStringLiteral("2");
        a.CODE_POSTAL = QStringLiteral("5000");
        a.LOCALITE = QStringLiteral("Namur");
        a.CODE_PAYS = QStringLiteral("BE");
        a.LIBELLE_PAYS = QStringLiteral("Belgique");
        a.RESPONSABLE2_ADRESSE = QStringLiteral("Avenue Foch");
        a.RESPONSABLE2_NUMERO = QStringLiteral("12");
        a.RESPONSABLE2_NUM_BOITE = QStringLiteral("b3");
        a.RESPONSABLE2_CODE_POSTAL = QStringLiteral("75016");
        a.RESPONSABLE2_LOCALITE = QStringLiteral("Paris");
        a.RESPONSABLE2_CODE_PAYS = QStringLiteral("FR");
        a.RESPONSABLE2_LIBELLE_PAYS = QStringLiteral("France");
        // The one mail address set here is the second responsable's; the first one's is compared
        // with whatever GetMail() returns.
        a.RESPONSABLE2_MAIL = QStringLiteral("second@exemple.be");
        e->SetAdresse(a);
    }

    QList<QStringList> Lettres(const QTreeWidget &arbre) const
    {
        QList<QStringList> l;
        for (int i = 0; i < arbre.topLevelItemCount(); ++i)
            l << ReportItemFields(arbre.topLevelItem(i));
        return l;
    }

    // `globals` is declared first, so it is built before anything changes the settings and
    // destroyed after the other members. Keep the order globals, env, school, ecole: each later
    // one needs the earlier ones in place.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> secondaires, fondamentaux;
    int m_compte = 0;
};

// With pupils numbered 0 to 5, the links run 5, 4, 3, 2, 1, 0 and the link to 4 is inactive. The
// letter must then show 5, 3, 2, 1 and leave 0 out.
TEST_F(LettresConnexionTest, OldParentLetterTakesFourActiveChildrenInLinkOrder)
{
    ASSERT_GE(secondaires.size(), 6);
    // Links made from the last pupil back: link order is not the pupils' order.
    QList<TEleve *> enfants;
    for (int i = 5; i >= 0; --i)
        enfants << secondaires.at(i);
    // The first linked pupil alone is given the test address, so finding it in the letter shows
    // which link the address was taken from.
    Adresse(enfants.first());
    TParent *compte = Compte(QStringLiteral("Durand"), false, enfants, {enfants.at(1)});

    QTreeWidget arbre;
    // The last argument selects the recipients: 0 for accounts, 1 for pupils. The text in each
    // pair is the recipient's name.
    RemplitLettresAnciennes(&arbre, *ecole, {{compte->NOM, compte}}, 0);
    ASSERT_EQ(arbre.topLevelItemCount(), 1);
    const QStringList p = ReportItemFields(arbre.topLevelItem(0));
    // The inactive second link is skipped; the sixth child is beyond four.
    const QList<TEleve *> attendus{enfants.at(0), enfants.at(2), enfants.at(3), enfants.at(4)};
    for (int k = 1; k <= 4; ++k) {
        TEleve *e = attendus.at(k - 1);
        EXPECT_EQ(Champ(p, QStringLiteral("NomEleve%1").arg(k)), e->GetNomMajuscule()) << k;
        EXPECT_EQ(Champ(p, QStringLiteral("PrenomEleve%1").arg(k)), e->PRENOM) << k;
        EXPECT_EQ(Champ(p, QStringLiteral("Classe%1").arg(k)), e->Classe->GetLibelle()) << k;
    }
    // A fifth field would mean that the limit of four children is no longer kept.
    EXPECT_EQ(Champ(p, QStringLiteral("NomEleve5")), QStringLiteral("<absent>"));
    EXPECT_EQ(Champ(p, QStringLiteral("Login")), compte->CODE_LOGIN);
    EXPECT_EQ(Champ(p, QStringLiteral("MotPasse")), QStringLiteral("abcdefgh"));
    EXPECT_EQ(Champ(p, QStringLiteral("AdresseResponsable")), QStringLiteral("Rue des Tilleuls 7 bte 2"));
    // An account gets the neutral form of address, whereas a pupil's letter derives the title from
    // the sex field.
    EXPECT_EQ(Champ(p, QStringLiteral("MonsieurOuMadame")), QStringLiteral("Monsieur ou Madame"));
}

// One pupil carries both addresses, and the account's FLG_RESP2 decides which one is used. The old
// and the new letters must give the same answer.
TEST_F(LettresConnexionTest, AddressFollowsTheAccountsResponsable)
{
    ASSERT_GE(secondaires.size(), 1);
    Adresse(secondaires.first());
    const struct
    {
        bool second;
        // The expected country differs in kind: the first responsable's row gives the label
        // "Belgique", the second's gives the code "FR" even though the label "France" is filled in
        // too.
        const char *adresse, *cp, *localite, *pays;
    } cas[] = {
        {false, "Rue des Tilleuls 7 bte 2", "5000", "Namur", "Belgique"},
        {true, "Avenue Foch 12 b3", "75016", "Paris", "FR"},
    };
    for (const auto &c : cas) {
        TParent *compte = Compte(QStringLiteral("Martin"), c.second, {secondaires.first()});
        QTreeWidget arbre;
        RemplitLettresAnciennes(&arbre, *ecole, {{compte->NOM, compte}}, 0);
        const QStringList anciennes = ReportItemFields(arbre.topLevelItem(0));
        const QStringList nouvelles = FillLetterPairs(*ecole, *compte);
        // The same expectations run over both sets of pairs, so a change to the address rule in
        // one kind of letter alone fails here.
        for (const QStringList &p : {anciennes, nouvelles}) {
            EXPECT_EQ(Champ(p, QStringLiteral("AdresseResponsable")), QLatin1String(c.adresse)) << c.second;
            EXPECT_EQ(Champ(p, QStringLiteral("CPResponsable")), QLatin1String(c.cp)) << c.second;
            EXPECT_EQ(Champ(p, QStringLiteral("LocaliteResponsable")), QLatin1String(c.localite)) << c.second;
            EXPECT_EQ(Champ(p, QStringLiteral("PaysResponsable")), QString::fromUtf8(c.pays)) << c.second;
        }
        // The mail field is checked on the new pairs alone.
        EXPECT_EQ(Champ(nouvelles, QStringLiteral("MailResponsable")),
                  c.second ? QStringLiteral("second@exemple.be") : secondaires.first()->GetMail());
    }
}

// An account with no links still produces a letter in both forms, without address fields, and the
// new pairs still carry its ParentID.
TEST_F(LettresConnexionTest, AccountWithoutPupilOfTheYearHasNoAddressNorChildren)
{
    TParent *compte = Compte(QStringLiteral("Seul"), false, {});
    QTreeWidget arbre;
    RemplitLettresAnciennes(&arbre, *ecole, {{compte->NOM, compte}}, 0);
    const QStringList anciennes = ReportItemFields(arbre.topLevelItem(0));
    const QStringList nouvelles = FillLetterPairs(*ecole, *compte);
    for (const char *nom : {"AdresseResponsable", "CPResponsable", "LocaliteResponsable", "PaysResponsable"}) {
        EXPECT_EQ(Champ(anciennes, QLatin1String(nom)), QStringLiteral("<absent>")) << nom;
        EXPECT_EQ(Champ(nouvelles, QLatin1String(nom)), QStringLiteral("<absent>")) << nom;
    }
    EXPECT_EQ(Champ(anciennes, QStringLiteral("NomEleve1")), QStringLiteral("<absent>"));
    // The two forms differ for an empty child slot: the old letter omits the field, while the new
    // one writes a single blank.
    EXPECT_EQ(Champ(nouvelles, QStringLiteral("NomEleve1")), QStringLiteral(" "));
    EXPECT_EQ(Champ(nouvelles, QStringLiteral("Enseignement")), QStringLiteral("<absent>"));
    EXPECT_EQ(Champ(nouvelles, QStringLiteral("MailResponsable")), QStringLiteral("<absent>"));
    EXPECT_EQ(Champ(nouvelles, QStringLiteral("ParentID")), QString::number(compte->Id));
}

TEST_F(LettresConnexionTest, StudentLettersNameThePupilAndItsTitle)
{
    ASSERT_GE(secondaires.size(), 3);
    const struct
    {
        // The third row is a value that is neither F nor M, and it must fall back to the neutral
        // title.
        const char *sexe, *titre;
    } cas[] = {{"F", "Mademoiselle"}, {"M", "Monsieur"}, {"G", "Monsieur ou Madame"}};
    // `liste` holds raw pointers, so these owners must outlive the filling call. The objects carry
    // nothing but an Id, which means the pupil has to be found in the school through ELEVE_ID.
    std::vector<std::unique_ptr<TBaseObject>> objets;
    QList<QPair<QString, TBaseObject *>> liste;
    for (int i = 0; i < 3; ++i) {
        TEleve *e = secondaires.at(i);
        // The info is a local value here: without SetInfo() the changed sex would not reach the
        // pupil.
        tInfoEleve info = e->GetInfo();
        info.SetSexeType(QLatin1String(cas[i].sexe));
        e->SetInfo(info);
        objets.push_back(std::make_unique<TBaseObject>());
        objets.back()->Id = e->ELEVE_ID;
        liste.append({e->NOM, objets.back().get()});
    }
    QTreeWidget arbre;
    RemplitLettresAnciennes(&arbre, *ecole, liste, 1);
    ASSERT_EQ(arbre.topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QStringList p = ReportItemFields(arbre.topLevelItem(i));
        TEleve *e = secondaires.at(i);
        EXPECT_EQ(Champ(p, QStringLiteral("Nom")), e->GetNomMajuscule());
        EXPECT_EQ(Champ(p, QStringLiteral("Classe")), e->Classe->GetLibelle());
        EXPECT_EQ(Champ(p, QStringLiteral("Sexe")), QLatin1String(cas[i].sexe));
        EXPECT_EQ(Champ(p, QStringLiteral("MonsieurOuMadame")), QLatin1String(cas[i].titre));
        EXPECT_EQ(Champ(p, QStringLiteral("Login")), e->GetCodeLogin());
    }
}

// Two rules are kept apart. "Enseignement" follows the first linked child, while the body depends
// on whether a secondary child is among them: primary then secondary gives "Primaire" but still
// the secondary body.
TEST_F(LettresConnexionTest, LevelsOfTheChildrenChooseTheBody)
{
    ASSERT_GE(secondaires.size(), 1);
    ASSERT_GE(fondamentaux.size(), 2);
    TEleve *s = secondaires.first();
    TEleve *f1 = fondamentaux.at(0);
    TEleve *f2 = fondamentaux.at(1);
    const struct
    {
        QList<TEleve *> enfants;
        // "Secondaire" is left out, not set to "0", when no child is in secondary; "Fondamental"
        // is written in both situations.
        const char *secondaire, *fondamental, *enseignement;
        bool corpsFondamental;
    } cas[] = {
        {{f1, s}, "1", "0", "Primaire", false},
        {{f1, f2}, "<absent>", "1", "Primaire", true},
        {{s, f1}, "1", "0", "Secondaire", false},
    };
    for (const auto &c : cas) {
        const QStringList p = FillLetterPairs(*ecole, *Compte(QStringLiteral("Niveau"), false, c.enfants));
        EXPECT_EQ(Champ(p, QStringLiteral("Secondaire")), QLatin1String(c.secondaire));
        EXPECT_EQ(Champ(p, QStringLiteral("Fondamental")), QLatin1String(c.fondamental));
        EXPECT_EQ(Champ(p, QStringLiteral("Enseignement")), QLatin1String(c.enseignement));
        EXPECT_EQ(LettreFondamentale(p), c.corpsFondamental);
    }
}

TEST_F(LettresConnexionTest, RtfEscaping)
{
    const struct
    {
        QString texte, attendu;
    } cas[] = {
        {QStringLiteral("a{b}c\\d"), QStringLiteral("a\\{b\\}c\\\\d")},
        {QStringLiteral("Hélène"), QStringLiteral("H\\u233?l\\u232?ne")},
        {QStringLiteral("5 €"), QStringLiteral("5 \\u8364?")},
        {QString(QChar(0xFB01)), QStringLiteral("\\u-1279?")},
        {QStringLiteral("a\nb"), QStringLiteral("a\\line b")},
    };
    for (const auto &c : cas)
        EXPECT_EQ(EchappeRtf(c.texte), c.attendu) << c.texte.toStdString();
}

// The letter's own pairs win over the general ones, which is why Ecole gives "lettre" and not
// "globale". Inserted text is not searched again, so a name containing a field cannot pull in the
// password.
TEST_F(LettresConnexionTest, ModelFillingIsOnePassWithLetterFirst)
{
    const QByteArray modele = "{\\rtf1 [Nom] [Ecole] [Inconnu] [[Nom]] [MotPasse]}";
    const QByteArray r = RemplitModeleLettre(modele, {QStringLiteral("Nom={[MotPasse]}"),
                                                      QStringLiteral("MotPasse=secret"),
                                                      QStringLiteral("Ecole=lettre")},
                                             {QStringLiteral("Ecole=globale"), QStringLiteral("Nom=globale")});
    // [Nom] becomes its value with the braces escaped and its [MotPasse] left as text, while the
    // model's own [MotPasse] becomes "secret". [Inconnu] has no value and stays. In [[Nom]] the
    // inner field is replaced and the outer brackets remain.
    EXPECT_EQ(r, QByteArray("{\\rtf1 \\{[MotPasse]\\} lettre [Inconnu] [\\{[MotPasse]\\}] secret}"));
}

// WEB_VERS decides the address: 0 gives http, 1 gives https and 2 gives no AdresseWeb field.
TEST_F(LettresConnexionTest, WebAddressOfTheOldLetters)
{
    GlobalParams.WEB_URL = QStringLiteral("ecole.api.lumeval.be");
    GlobalParams.WEB_ECOLE.clear();
    const struct
    {
        int version;
        const char *adresse;
    } cas[] = {{0, "http://ecole.api.lumeval.be"}, {1, "https://ecole.api.lumeval.be"}, {2, "<absent>"}};
    for (const auto &c : cas) {
        GlobalParams.WEB_VERS = c.version;
        const QStringList v = VariablesLettresAnciennes(0);
        EXPECT_EQ(Champ(v, QStringLiteral("AdresseWeb")), QLatin1String(c.adresse)) << c.version;
        // For version 2 the expected text is the "<absent>" marker, which has no place in the
        // sentence, so the sentence is checked for the first two alone.
        if (c.version < 2)
            EXPECT_TRUE(Champ(v, QStringLiteral("PhraseWeb")).contains(QLatin1String(c.adresse)));
    }
    // WEB_VERS is still 2 from the last turn of the loop, so the school's own site must appear in
    // the sentence even without an AdresseWeb field.
    GlobalParams.WEB_ECOLE = QStringLiteral("www.ecole.be");
    EXPECT_TRUE(Champ(VariablesLettresAnciennes(0), QStringLiteral("PhraseWeb")).contains(QStringLiteral("(www.ecole.be)")));
    EXPECT_EQ(Champ(VariablesLettresAnciennes(1), QStringLiteral("Salutation")), QStringLiteral("Cher élève,"));
    // The second argument is the part to replace and the third its replacement. An empty
    // replacement leaves the address as it was; it does not cut "api." out.
    EXPECT_EQ(AdressePubliqueLumeval(QStringLiteral("ecole.api.lumeval.be"), QStringLiteral("api."), QString()),
              QStringLiteral("ecole.api.lumeval.be"));
    EXPECT_EQ(AdressePubliqueLumeval(QStringLiteral("ecole.api.lumeval.be"), QStringLiteral("api."),
                                     QStringLiteral("www.")),
              QStringLiteral("ecole.www.lumeval.be"));
}

// Checks the mail tree's filled RTF and its fields together, for an account with children in both
// levels and for one with a primary child.
TEST_F(LettresConnexionTest, MailTreeUsesTheOneRuleAndTheTickedRow)
{
    ASSERT_GE(secondaires.size(), 2);
    ASSERT_GE(fondamentaux.size(), 1);
    GlobalParams.NOM_ECOLE = QStringLiteral("Athénée {Royal}");
    // The name holds both braces, a backslash and an accent, so one account covers the escaping
    // inside a filled document. Its first linked child is the primary one.
    TParent *mixte = Compte(QStringLiteral("Du{pont}\\é"), false, {fondamentaux.first(), secondaires.at(0)});
    TParent *primaire = Compte(QStringLiteral("Petit"), true, {fondamentaux.first()});
    Adresse(fondamentaux.first());

    // The row without model 113 must come last, because the deletion lasts for the rest of the
    // test. The primary account then falls back to the body of 112.
    const struct
    {
        bool sans113;
        const char *corpsPrimaire;
    } cas[] = {{false, "CORPS FONDAMENTAL"}, {true, "CORPS SECONDAIRE"}};
    for (const auto &c : cas) {
        if (c.sans113)
            SupprimeModele(113);
        QTreeWidget arbre;
        QString erreur;
        // `mixte` is passed twice and must give one item, hence two items for three entries. The
        // second list ties an account to the pupil whose row was ticked.
        ASSERT_TRUE(RemplitLettresMail(&arbre, *ecole, {mixte, primaire, mixte}, {{mixte, secondaires.at(0)}}, erreur));
        ASSERT_EQ(arbre.topLevelItemCount(), 2);
        const QByteArray docMixte = arbre.topLevelItem(0)->data(0, kRoleDocRtf).toByteArray();
        const QByteArray docPrimaire = arbre.topLevelItem(1)->data(0, kRoleDocRtf).toByteArray();
        // A secondary child anywhere among the four: the secondary body, even
        // though the first linked child is in primary.
        EXPECT_TRUE(docMixte.contains("CORPS SECONDAIRE Du\\{pont\\}\\\\\\u233? ")) << docMixte.constData();
        // The ticked secondary pupil fills [NomEleve], although the primary pupil is linked first.
        EXPECT_TRUE(docMixte.contains(EchappeRtf(secondaires.at(0)->GetNomPrenom()).toLatin1()));
        EXPECT_TRUE(docMixte.contains("Ath\\u233?n\\u233?e \\{Royal\\}"));
        EXPECT_TRUE(docMixte.contains(" abcdefgh "));
        EXPECT_TRUE(docPrimaire.startsWith(QByteArray("{\\rtf1\\ansi ").append(c.corpsPrimaire))) << c.sans113;
        const QStringList p = ReportItemFields(arbre.topLevelItem(0));
        EXPECT_EQ(Champ(p, QStringLiteral("NomEleve")), secondaires.at(0)->GetNomPrenom());
        EXPECT_EQ(Champ(p, QStringLiteral("ClasseEleve")), secondaires.at(0)->Classe->GetLibelle());
        // Ticking a row changes the pupil named in the letter but not "Enseignement", which still
        // follows the first linked child.
        EXPECT_EQ(Champ(p, QStringLiteral("Enseignement")), QStringLiteral("Primaire"));
        // No ticked row: the first linked pupil.
        EXPECT_EQ(Champ(ReportItemFields(arbre.topLevelItem(1)), QStringLiteral("NomEleve")),
                  fondamentaux.first()->GetNomPrenom());
        // This account is a second responsable, so its mail comes from the matching field of the
        // pupil's address.
        EXPECT_EQ(Champ(ReportItemFields(arbre.topLevelItem(1)), QStringLiteral("MailResponsable")),
                  QStringLiteral("second@exemple.be"));
    }
}

// Without document 112 the filling, the printing and the mailing must all refuse, with the same
// message and before any window opens.
TEST_F(LettresConnexionTest, MissingDocument112RefusesPrintAndMail)
{
    ASSERT_GE(secondaires.size(), 1);
    TParent *compte = Compte(QStringLiteral("Refus"), false, {secondaires.first()});
    SupprimeModele(112);
    QTreeWidget arbre;
    QString erreur;
    EXPECT_FALSE(RemplitLettresMail(&arbre, *ecole, {compte}, {}, erreur));
    EXPECT_EQ(arbre.topLevelItemCount(), 0);

    // One counter serves both the preview hook and the dialog hook, so zero at the end covers the
    // two ways of showing something.
    int montres = 0;
    SetReportPreviewHandler([&](TReportDocument &) { return ++montres > 0; });
    // The hook refers to a local variable by reference, so it must be removed however the test
    // ends, including when an ASSERT returns early.
    const auto restaure = qScopeGuard([] { SetReportPreviewHandler(nullptr); });
    ScopedModalHandler modal([&](QDialog &) { return ++montres, 0; });
    // Two answers are scripted because the print and the mail call each show one message box.
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
    EXPECT_FALSE(PrintNewConnectionLetters(nullptr, *ecole, {compte}));
    EXPECT_FALSE(MailConnectionLetters(nullptr, *ecole, {compte}));
    EXPECT_EQ(montres, 0);
    ASSERT_EQ(boites.Shown().size(), 2);
    for (const MessageRequest &b : boites.Shown())
        EXPECT_TRUE(b.text.contains(QStringLiteral("n° 112"))) << b.text.toStdString();
    EXPECT_EQ(boites.Shown().first().text, erreur);
}

// One page is expected per account, in the order given, each with the body its own children call
// for.
TEST_F(LettresConnexionTest, PrintedLettersReachThePreview)
{
    ASSERT_GE(secondaires.size(), 1);
    ASSERT_GE(fondamentaux.size(), 1);
    TParent *mixte = Compte(QStringLiteral("Mixte"), false, {fondamentaux.first(), secondaires.first()});
    TParent *primaire = Compte(QStringLiteral("Primaire"), false, {fondamentaux.first()});
    QList<QStringList> pages;
    // The texts are copied inside the hook, so the checks do not depend on the document after the
    // call. Returning false does not make the print functions report failure.
    SetReportPreviewHandler([&](TReportDocument &document) {
        for (const TReportPage &page : document.Pages())
            pages << page.Texts();
        return false;
    });
    const auto restaure = qScopeGuard([] { SetReportPreviewHandler(nullptr); });
    ScriptedMessageResponder boites;

    EXPECT_TRUE(PrintNewConnectionLetters(nullptr, *ecole, {mixte, primaire}));
    // If the page count is wrong, the first message box, when there is one, is printed to explain
    // why.
    ASSERT_EQ(pages.size(), 2) << (boites.Shown().isEmpty() ? std::string() : boites.Shown().first().text.toStdString());
    const QString page1 = pages.at(0).join(QLatin1Char(' '));
    const QString page2 = pages.at(1).join(QLatin1Char(' '));
    EXPECT_TRUE(page1.contains(QStringLiteral("CORPS SECONDAIRE Mixte"))) << page1.toStdString();
    EXPECT_FALSE(page1.contains(QStringLiteral("CORPS FONDAMENTAL")));
    EXPECT_TRUE(page2.contains(QStringLiteral("CORPS FONDAMENTAL Primaire"))) << page2.toStdString();
    EXPECT_FALSE(page2.contains(QStringLiteral("CORPS SECONDAIRE")));

    // The hook appends to `pages`, so the list has to be emptied before each new print.
    pages.clear();
    EXPECT_TRUE(PrintConnectionLetters(nullptr, *ecole, {{mixte->NOM, mixte}, {primaire->NOM, primaire}}, 0));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages.at(0).join(QLatin1Char(' ')).contains(QStringLiteral("abcdefgh")));

    pages.clear();
    // An answer is scripted here because an empty selection shows a message; the call then returns
    // false and no page reaches the hook.
    boites.Script(MessageAnswer::Ok);
    EXPECT_FALSE(PrintConnectionLetters(nullptr, *ecole, {}, 0));
    EXPECT_TRUE(pages.isEmpty());
    ASSERT_FALSE(boites.Shown().isEmpty());
    EXPECT_EQ(boites.Shown().last().text, QStringLiteral("Aucune information sélectionnée"));
}

// The account has a secondary child and prints body 112, yet the address block depends on the flag
// of 113. When 113 does not exist, the flag of 112 counts. The cases run in turn: 112 flagged
// alone gives no block, 113 flagged alone gives one, and 112 flagged without 113 gives one.
TEST_F(LettresConnexionTest, AddressBlockFollowsTheSecondDocumentsFlag)
{
    ASSERT_GE(secondaires.size(), 1);
    Adresse(secondaires.first());
    TParent *compte = Compte(QStringLiteral("Bloc"), false, {secondaires.first()});
    QString textes;
    SetReportPreviewHandler([&](TReportDocument &document) {
        for (const TReportPage &page : document.Pages())
            textes += page.Texts().join(QLatin1Char(' '));
        return false;
    });
    const auto restaure = qScopeGuard([] { SetReportPreviewHandler(nullptr); });
    const struct
    {
        bool adresse112, adresse113, sans113, bloc;
    } cas[] = {{true, false, false, false}, {false, true, false, true}, {true, false, true, true}};
    for (const auto &c : cas) {
        // Both models are stored again or removed on each turn, so a case does not depend on the
        // one before it.
        Modele(112, kCorpsS, c.adresse112);
        if (c.sans113)
            SupprimeModele(113);
        else
            Modele(113, kCorpsF, c.adresse113);
        textes.clear();
        ASSERT_TRUE(PrintNewConnectionLetters(nullptr, *ecole, {compte}));
        EXPECT_EQ(textes.contains(QStringLiteral("Rue des Tilleuls 7 bte 2")), c.bloc) << textes.toStdString();
        EXPECT_TRUE(textes.contains(QStringLiteral("CORPS SECONDAIRE Bloc")));
    }
}

// The letters for the demo school: the letterhead, the account's login and
// password, the children or the pupil, the head's signature on the old
// letters, one page a letter, all within the margins.
TEST_F(LettresConnexionTest, LettersAreLaidOutWithinTheMargins)
{
    ASSERT_GE(secondaires.size(), 1);
    GlobalParams.DIR_NOM = QStringLiteral("Verhaegen");
    GlobalParams.DIR_PRENOM = QStringLiteral("Claire");
    GlobalParams.DIR_FONCT = QStringLiteral("La Directrice");
    GlobalParams.TEL_ECOLE = QStringLiteral("081/12.34.56");
    TEleve *enfant = secondaires.first();
    Adresse(enfant);
    TParent *compte = Compte(QStringLiteral("Lettre"), false, {enfant});
    QStringList ecoleLignes;
    // The expected letterhead comes from the same school variables the documents use, read after
    // the settings above. The date, CPEcole and empty values are left out.
    for (const auto &[nom, valeur] : DocUserSchoolVariables(Clock::Today()))
        if (nom != QLatin1String("DateJour") && nom != QLatin1String("CPEcole") && !valeur.isEmpty())
            ecoleLignes << valeur;
    // Without this minimum, the letterhead check further down could pass with nothing to look for.
    ASSERT_GE(ecoleLignes.size(), 3);
    std::vector<TReportPage> pages;
    SetReportPreviewHandler([&](TReportDocument &document) {
        // The pages are assigned, not appended, so the variable holds the latest document.
        pages = document.Pages();
        return false;
    });
    const auto restaure = qScopeGuard([] { SetReportPreviewHandler(nullptr); });
    // As in the pupils' letters above, the recipient object needs just the pupil's id.
    auto objet = std::make_unique<TBaseObject>();
    objet->Id = enfant->ELEVE_ID;
    const struct
    {
        const char *nom;
        int sorte; // 0, 1: the old letters' recipient; 2: the new letters
        QStringList attendus;
    } cas[] = {
        {"ancienne, parent",
         0,
         {"CONFIDENTIEL", "Concerne :", enfant->GetNomMajuscule(), enfant->PRENOM, "Rue des Tilleuls",
          "Pour l'identification, votre identifiant (pseudo) : " + compte->CODE_LOGIN,
          "Pour l'authentification, votre mot de passe : abcdefgh", "Verhaegen Claire", "La Directrice"}},
        {"ancienne, élève",
         1,
         {"CONFIDENTIEL", enfant->GetNomMajuscule(), "Classe : " + enfant->Classe->GetLibelle(),
          "Pour l'identification, votre identifiant (pseudo) : " + enfant->GetCodeLogin(), "Verhaegen Claire",
          "La Directrice"}},
        {"nouvelle", 2, {"CORPS SECONDAIRE Lettre " + compte->CODE_LOGIN + " abcdefgh"}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        pages.clear();
        ScriptedMessageResponder boites;
        if (c.sorte == 2)
            ASSERT_TRUE(PrintNewConnectionLetters(nullptr, *ecole, {compte}));
        else if (c.sorte == 1)
            ASSERT_TRUE(PrintConnectionLetters(nullptr, *ecole, {{enfant->NOM, objet.get()}}, 1));
        else
            ASSERT_TRUE(PrintConnectionLetters(nullptr, *ecole, {{compte->NOM, compte}}, 0));
        ASSERT_EQ(pages.size(), 1u);
        QStringList runs;
        for (const TPageItem &item : pages[0].items)
            if (item.kind == TPageItemKind::Text)
                runs << item.text;
        // Joining the runs and folding blanks lets a sentence that wraps over two lines match as
        // one string.
        const QString texte = runs.join(QLatin1Char(' ')).simplified();
        for (const QString &a : ecoleLignes + c.attendus)
            EXPECT_TRUE(texte.contains(a)) << a.toStdString() << "\n" << texte.toStdString();
        // An opening bracket left in the text would mean a field was not filled in.
        EXPECT_FALSE(texte.contains(QLatin1Char('['))) << texte.toStdString();
        const QStringList dehors = TextsOutside(pages, [](const TReportPage &page) {
            // The frame leaves 36 units free on each side, hence 72 off the width and the height.
            return QRectF(36, 36, page.size.width() - 72, page.size.height() - 72);
        });
        EXPECT_TRUE(dehors.isEmpty()) << dehors.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
