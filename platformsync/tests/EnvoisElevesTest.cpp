// The pupils' and families' uploads against the fake platform: the pupils'
// file (schema, exited pupils, logins made, passwords in the file only), the
// parents' accounts and links in each of their forms, a writer error that
// sends nothing, the photos one pair each with an unreadable one skipped
// and a refused one keeping the date, and the parents' accesses pushed
// through the real engine.

#include "platformsync/tests/EnvoisFixture.h"

#include "core/Secrets.h"
#include "core/base/ComputerFacts.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"
#include "model/school/SynchronisationPlateforme.h"
#include "platformsync/EnvoisEleves.h"
#include "platformsync/EnvoisStructure.h"
#include "students/AccesParents.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

namespace {


// The tests prepare pupils, parents, links or photos in the database, run a sending function
// against the fake platform, and check the files, the platform's actions and the log. ElvJpeg and
// ElvPhoto supply the photo rows, and the EnvoisEleves fixture sets a school key file around each
// test, so that passwords can be stored encrypted and looked for in clear in the file. Some tests
// call EffaceJournal between two sendings, so that the files and actions read next belong to the
// latest one. The photo tests also watch the SYNCH_PHOT parameter, which moves on after a
// completed step and stays put after a refusal.
QByteArray ElvJpeg(int cote, QColor couleur)
{
    QImage image(cote, cote, QImage::Format_RGB32);
    image.fill(couleur);
    QByteArray octets;
    // The buffer writes straight into octets through the pointer, so the encoded image is there as
    // soon as save returns.
    QBuffer b(&octets);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG");
    return octets;
}

// Stores a photo row with FLG_SYNCHRONISE at 0 and quand, an ISO date and time, as its change
// date. Parameters carry the values because the image bytes cannot be written into the SQL text.
void ElvPhoto(int eleveId, const QByteArray &octets, const QString &quand)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, FLG_SYNCHRONISE, DATE_MODIF) "
                               "VALUES (:i, :p, 0, :d)"));
    q.ParamByName(QStringLiteral("i")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("p")).SetAsBytes(octets);
    q.ParamByName(QStringLiteral("d")).SetAsDateTime(TDateTime::FromDateTime(QDateTime::fromString(quand, Qt::ISODate)));
    q.ExecSQL();
}

// Extends the common fixture with a key file of its own for Secrets and a stricter choice of
// pupils.
class EnvoisEleves : public envoistest::EnvoisFixture
{
protected:
    void SetUp() override
    {
        envoistest::EnvoisFixture::SetUp();
        // Without a usable temporary directory the key path would mean nothing, so the set-up ends
        // here and googletest does not run the test body.
        ASSERT_TRUE(m_cles.isValid());
        Secrets::SetSchoolKeyFile(m_cles.filePath(QStringLiteral("quio-ecole.key")));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, while m_cles still exists; the directory goes only
        // when the fixture object is destroyed, after TearDown.
        Secrets::SetSchoolKeyFile(QString());
        envoistest::EnvoisFixture::TearDown();
    }
    // Gives the pupil at zero-based rank rang among those present, leaving out the fixture's
    // exited pupils and its boarder, or 0 when there are not enough.
    int ElevePresent(int rang = 0) const
    {
        int n = 0;
        for (int id : m_ecoleFixture.studentIds) {
            // Skipped before n++ is reached, so these ids use up no rank: if the first id is the
            // boarder, rank 0 is the next pupil who is present.
            if (m_ecoleFixture.leftIds.contains(id) || id == m_ecoleFixture.boarderId)
                continue;
            if (TEleve *e = m_ecole->GetEleveById(id); e && !e->FlgSortie && n++ == rang)
                return id;
        }
        return 0;
    }
    // Googletest builds a new fixture object for each test, so no key file is carried over from
    // one test to the next.
    QTemporaryDir m_cles;
};

// Follows three pupils through one file: one with a password but no login, one turned into a
// boarder, and one who has left.
TEST_F(EnvoisEleves, PupilsFileHoldsEveryPupilWithLoginsAndClearPasswordsInTheFileOnly)
{
    const int avecAcces = ElevePresent(0);
    // The NULL login forces the sending to make one, while the password is stored encrypted, so
    // finding it in clear in the file proves that it was deciphered.
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET CODE_LOGIN = NULL, MAIL_PASSWORD = '%1', FLG_STATUT_LMV = 1 "
                           "WHERE ELEVE_ID = %2")
                .arg(Secrets::Encrypt(QStringLiteral("MotSecret7")))
                .arg(avecAcces));
    const int pensionnaireId = ElevePresent(1);
    ExecSql(QStringLiteral("UPDATE ETUDES SET CODE_INTEXT = 'I' WHERE ELEVE_ID = %1").arg(pensionnaireId));
    // first() must not be called on an empty list, so this check has to stop the test before the
    // next line.
    ASSERT_FALSE(m_ecoleFixture.leftIds.isEmpty());
    const int sorti = m_ecoleFixture.leftIds.first();
    OuvreEcole();

    ASSERT_TRUE(EnvoieEleves(*m_moteur, *m_ecole)) << m_refus.join(QLatin1Char('\n')).toStdString();

    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    EXPECT_EQ(fichiers[0].first, QByteArray("eleves.xml.gz"));
    // The name ends in .gz, yet the content is searched as plain text below: Fichiers hands it
    // back already uncompressed.
    const QByteArray &f = fichiers[0].second;
    const auto [code, dit] = envoistest::Xmllint("eleves.xsd", f);
    EXPECT_EQ(code, 0) << dit.toStdString();

    // The expected total is the sum over all classes, exited pupils included, since they have a
    // record in the file too.
    int total = 0;
    for (int c = 0; c < m_ecole->NbClasses(); ++c)
        total += m_ecole->GetClasse(c)->NbEleves();
    EXPECT_EQ(envoistest::Enregistrements(f).size(), total);
    EXPECT_EQ(synchrotest::LignesLog().front().Message, QStringLiteral("%1 élèves synchronisés").arg(total));
    // The count equals the number of records, so a single pupil with another value here would make
    // the test fail.
    EXPECT_EQ(f.count("<date_naissance>0</date_naissance>"), total);

    // The login made for the pupil is the one stored, and the password goes
    // deciphered into the file, nowhere else.
    const QString login = FirstValue(QStringLiteral("SELECT CODE_LOGIN FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(avecAcces))
                              .toString()
                              .trimmed();
    ASSERT_FALSE(login.isEmpty());
    const QByteArray present = envoistest::Enregistrement(f, "<ideleve>" + QByteArray::number(avecAcces) + "</ideleve>");
    ASSERT_FALSE(present.isEmpty());
    // One unbroken fragment is searched, which checks the order of the elements as well as their
    // values.
    EXPECT_TRUE(present.contains(QByteArray("<is_majeur>0</is_majeur>\r\n<date_naissance>0</date_naissance>\r\n<login>" +
                                            login.toLatin1() + "</login>\r\n<password>MotSecret7</password>\r\n")))
        << present.constData();
    EXPECT_TRUE(present.contains("<statut>1</statut>"));
    for (const TLigneSynchroLog &l : synchrotest::LignesLog())
        EXPECT_FALSE(l.Message.contains(QStringLiteral("MotSecret7")));
    const TEleve *e = m_ecole->GetEleveById(avecAcces);
    const QByteArray site = e->Classe->CodeImplantation.toLatin1();
    // The space before the closing bracket is part of the expected bytes. XML allows it there, but
    // a search for the tag without it would find nothing.
    EXPECT_TRUE(present.endsWith(QByteArray("<implantation >" + site + "</implantation >\r\n</data>\r\n"))) << present.constData();

    // An exited pupil: status 9 and no login element at all.
    const QByteArray parti = envoistest::Enregistrement(f, "<ideleve>" + QByteArray::number(sorti) + "</ideleve>");
    ASSERT_FALSE(parti.isEmpty());
    EXPECT_FALSE(parti.contains("<login>"));
    EXPECT_TRUE(parti.contains("<statut>9</statut>"));

    // The boarder's type follows his class's teaching level.
    const TEleve *pensionnaire = m_ecole->GetEleveById(pensionnaireId);
    ASSERT_TRUE(pensionnaire);
    // Types 10 and 11 give type_eleve 4 and any other type gives 2, so the test holds whichever
    // class the chosen pupil is in.
    const bool fondamental = pensionnaire->Classe->TypeEnseignement == 10 || pensionnaire->Classe->TypeEnseignement == 11;
    EXPECT_TRUE(envoistest::Enregistrement(f, "<ideleve>" + QByteArray::number(pensionnaireId) + "</ideleve>")
                    .contains(fondamental ? "<type_eleve>4</type_eleve>" : "<type_eleve>2</type_eleve>"));
    // A successful pupils' step must not send a setstatut itself; the next test shows the one sent
    // on failure.
    EXPECT_EQ(m_plateforme->Actions().filter(QStringLiteral("setstatut")).size(), 0);
}

// One pupil's password that cannot be deciphered is enough to hold back the whole file: the step
// returns false, the platform is told nok and the log gets the error.
TEST_F(EnvoisEleves, UnreadablePasswordFailsThePupilsStepAndSendsNothing)
{
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET MAIL_PASSWORD = 'enc:abimé' WHERE ELEVE_ID = %1").arg(ElevePresent()));
    EXPECT_FALSE(EnvoieEleves(*m_moteur, *m_ecole));
    EXPECT_TRUE(m_plateforme->Televersements().empty());
    EXPECT_TRUE(m_plateforme->Actions().contains(QStringLiteral("setstatut eleves nok")));
    EXPECT_TRUE(synchrotest::LignesLog().front().Message.startsWith(QStringLiteral("Erreur lors de la création du fichier élèves")));
}

// Sends one account with the deletion flag, then the whole list, and compares the same parent in
// both files.
TEST_F(EnvoisEleves, ParentsAccountsWholeOrOneDeleted)
{
    TParents comptes;
    ASSERT_GE(comptes.Count(), 2);
    TParent *premier = comptes.GetItem(0);
    // The password contains &, < and >, so the file must escape them after deciphering. The stored
    // status 0 is set apart from the 2 expected for a deletion.
    ExecSql(QStringLiteral("UPDATE PARENT SET MOT_PASSE = '%1', FLG_STATUT = 0 WHERE PARENT_ID = %2")
                .arg(Secrets::Encrypt(QStringLiteral("Pa&ss<1>")))
                .arg(premier->Id));
    // comptes was read before the UPDATE; a second list is needed for compte to carry the new
    // password and status.
    TParents relus;
    const TParent *compte = relus.FindById(premier->Id);

    // With true the account goes out alone with status 2, whatever is stored; with a null account
    // and false, every parent goes out with the stored status.
    ASSERT_TRUE(EnvoieParents(*m_moteur, compte, true));
    ASSERT_TRUE(EnvoieParents(*m_moteur, nullptr, false));
    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 2u);
    EXPECT_EQ(fichiers[0].first, QByteArray("parents.xml"));
    EXPECT_EQ(envoistest::Xmllint("parents.xsd", fichiers[0].second).first, 0);
    EXPECT_EQ(envoistest::Xmllint("parents.xsd", fichiers[1].second).first, 0);

    const QByteArray attendu = "<data>\r\n<idparent>" + QByteArray::number(compte->Id) + "</idparent>\r\n<nom>" +
                               compte->NOM.toLatin1() + "</nom>\r\n<prenom>" + compte->PRENOM.toLatin1() +
                               "</prenom>\r\n<civilite>0</civilite>\r\n<login>" + compte->CODE_LOGIN.toLatin1() +
                               "</login>\r\n<password>Pa&amp;ss&lt;1&gt;</password>\r\n<statut>2</statut>\r\n</data>\r\n";
    EXPECT_EQ(envoistest::Enregistrements(fichiers[0].second), QList<QByteArray>{attendu});

    const QList<QByteArray> tous = envoistest::Enregistrements(fichiers[1].second);
    EXPECT_EQ(tous.size(), relus.Count());
    // The same record is expected except for its status. The replacement works on a copy because
    // replace changes the array in place.
    EXPECT_TRUE(tous.contains(QByteArray(attendu).replace("<statut>2</statut>", "<statut>0</statut>")));
    // Each of the two calls opens a synchronisation of its own on the platform.
    EXPECT_EQ(m_plateforme->Actions().filter(QStringLiteral("startsynchro Parents")).size(), 2);
}

// The list of ids and the link together choose the form, and the form decides whether the status
// sent is 9 or the stored one.
TEST_F(EnvoisEleves, LinksInEachFormWithTheirStatuses)
{
    TParentsEleves liens;
    ASSERT_GE(liens.Count(), 3);
    const TParentEleve *a = liens.GetItem(0);
    const TParentEleve *b = liens.GetItem(1);
    // The two links now have different stored statuses, 1 for a and 0 for b, so a fixed status in
    // the last case of the table would be noticed.
    ExecSql(QStringLiteral("UPDATE PARENT_ELEVE SET FLG_STATUT = 0 WHERE PARENT_ELEVE_ID = %1").arg(b->Id));
    TParentsEleves relus;
    const TParentEleve *lienA = relus.FindById(a->Id);
    const QStringList deux{QString::number(a->Id), QString::number(b->Id)};
    // Builds the expected record with the status given by the caller. Only ids are read from the
    // link, so a and b from the older list still serve.
    const auto ligne = [&](const TParentEleve *l, const char *statut) -> QByteArray {
        return "<data>\r\n<idparenteleve>" + QByteArray::number(l->Id) + "</idparenteleve>\r\n<idparent>" +
               QByteArray::number(l->PARENT_ID) + "</idparent>\r\n<ideleve>" + QByteArray::number(l->ELEVE_ID) +
               "</ideleve>\r\n<statut>" + statut + "</statut>\r\n</data>\r\n";
    };
    // Ids without a link mean removal, with 9 for both. A link without ids is sent alone with its
    // own status. Ids with a link send the listed ones, each with its stored status.
    const struct
    {
        const char *cas;
        QStringList liste;
        const TParentEleve *lien;
        QList<QByteArray> attendus;
    } cas[] = {
        {"deux liens retirés", deux, nullptr, {ligne(a, "9"), ligne(b, "9")}},
        {"un lien seul", {}, lienA, {ligne(a, "1")}},
        {"les liens d'une fratrie", deux, lienA, {ligne(a, "1"), ligne(b, "0")}},
    };
    for (const auto &c : cas) {
        // Without this the files of the previous case would still be counted and the size check
        // would fail from the second case on.
        m_plateforme->EffaceJournal();
        ASSERT_TRUE(EnvoieParentsEleves(*m_moteur, c.liste, c.lien)) << c.cas;
        const auto fichiers = Fichiers();
        ASSERT_EQ(fichiers.size(), 1u) << c.cas;
        EXPECT_EQ(fichiers[0].first, QByteArray("attrib_parents.xml"));
        EXPECT_EQ(envoistest::Xmllint("attrib_parents.xsd", fichiers[0].second).first, 0) << c.cas;
        EXPECT_EQ(envoistest::Enregistrements(fichiers[0].second), c.attendus) << c.cas;
    }
    m_plateforme->EffaceJournal();
    // With neither ids nor link, all the links of the table are sent.
    ASSERT_TRUE(EnvoieParentsEleves(*m_moteur, {}, nullptr));
    EXPECT_EQ(envoistest::Enregistrements(Fichiers().at(0).second).size(), relus.Count());
}

// An id with no row behind it is an error and not a line to skip: the step returns false before
// any upload, and the log names the id.
TEST_F(EnvoisEleves, AMissingLinkFailsTheStepWithNothingUploaded)
{
    EXPECT_FALSE(EnvoieParentsEleves(*m_moteur, {QStringLiteral("987654")}, nullptr));
    EXPECT_TRUE(m_plateforme->Televersements().empty());
    EXPECT_TRUE(m_plateforme->Actions().contains(QStringLiteral("setstatut attrib_parents nok")));
    const auto lignes = synchrotest::LignesLog();
    EXPECT_EQ(lignes.front().Module, 10);
    EXPECT_TRUE(lignes.front().Message.contains(QStringLiteral("987654")));
}

// Four photos are stored and two are sent: one is no image, and another is dated before the last
// sending.
TEST_F(EnvoisEleves, PhotosGoOnePairEachAndAnUnreadableOneIsSkipped)
{
    const int un = ElevePresent(0), deux = ElevePresent(1), trois = ElevePresent(2), ancien = ElevePresent(3);
    ElvPhoto(un, ElvJpeg(40, Qt::red), QStringLiteral("2024-10-01T10:00:00"));
    ElvPhoto(deux, QByteArray("pas une image"), QStringLiteral("2024-10-02T10:00:00"));
    ElvPhoto(trois, ElvJpeg(90, Qt::blue), QStringLiteral("2024-10-03T10:00:00"));
    // All four rows have FLG_SYNCHRONISE at 0, so the date decides here: 2024-08-20 lies before
    // the stored SYNCH_PHOT of 2024-09-01 08:00:00.
    ElvPhoto(ancien, ElvJpeg(20, Qt::green), QStringLiteral("2024-08-20T10:00:00"));

    ASSERT_TRUE(EnvoiePhotos(*m_moteur, *m_ecole));

    const QStringList actions = m_plateforme->Actions().filter(QRegularExpression(QStringLiteral("photos")));
    const QString pc = GetComputerNameStr();
    // One start and one closing status enclose both uploads; the photos do not each open a
    // synchronisation.
    EXPECT_EQ(actions, (QStringList{QStringLiteral("startsynchro photos ") + pc, QStringLiteral("upload photos ") + pc,
                                    QStringLiteral("upload photos ") + pc, QStringLiteral("setstatut photos ok")}));
    // Each file goes before its own upload request.
    QStringList ordre;
    for (const auto &r : m_plateforme->Journal())
        if (r.Chemin == "/xml/upload_handler.php")
            ordre << QStringLiteral("fichier");
        else if (r.Action() == QLatin1String("upload"))
            ordre << QStringLiteral("upload");
    EXPECT_EQ(ordre, (QStringList{"fichier", "upload", "fichier", "upload"}));

    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 2u);
    // The two arrays run in step with the files: the first must hold pupil un with the 40-pixel
    // image, the second trois with the 90-pixel one.
    const int ids[] = {un, trois};
    const int cotes[] = {40, 90};
    for (int i = 0; i < 2; ++i) {
        const QByteArray &f = fichiers[size_t(i)].second;
        EXPECT_EQ(fichiers[size_t(i)].first, QByteArray("photos.xml"));
        EXPECT_EQ(envoistest::Xmllint("photos.xsd", f).first, 0) << f.left(400).constData();
        EXPECT_TRUE(f.contains("<table_action>update</table_action>\r\n<table_name>eleves</table_name>"));
        const QByteArray debut = "<data>\r\n<ideleve>" + QByteArray::number(ids[i]) +
                                 "</ideleve>\r\n<picture>data:image/jpeg;base64,";
        // The base64 text lies between the end of debut and fin. The search text for fin begins
        // with the line break before the closing tag, so the last line carries no carriage return.
        const int d = f.indexOf(debut);
        ASSERT_GE(d, 0);
        const int fin = f.indexOf("\r\n</picture>\r\n</data>\r\n");
        ASSERT_GT(fin, d);
        const QList<QByteArray> lignes = f.mid(d + debut.size(), fin - d - debut.size()).split('\n');
        for (int l = 0; l < lignes.size(); ++l) {
            // Splitting at the line feed leaves a carriage return on every line but the last. A
            // full line is 77 bytes at this point and 76 once it is cut off.
            const QByteArray ligne = l + 1 < lignes.size() ? lignes[l].chopped(1) : lignes[l];
            if (l + 1 < lignes.size())
                EXPECT_EQ(ligne.size(), 76) << l;
            else
                EXPECT_LE(ligne.size(), 76);
        }
        QByteArray b64 = f.mid(d + debut.size(), fin - d - debut.size());
        b64.replace("\r\n", "");
        QImage relue;
        ASSERT_TRUE(relue.loadFromData(QByteArray::fromBase64(b64), "JPEG"));
        // The width survives JPEG compression where exact colours may not, so it tells which image
        // came back.
        EXPECT_EQ(relue.width(), cotes[i]);
    }
    const auto lignesLog = synchrotest::LignesLog();
    // The unreadable photo is not counted among those sent; its pupil must be named in a line of
    // module 16 instead.
    EXPECT_EQ(lignesLog.front().Message, QStringLiteral("2 photos envoyées"));
    const QString nom = m_ecole->GetEleveById(deux)->GetNomPrenom();
    bool nomme = false;
    for (const auto &l : lignesLog)
        nomme = nomme || (l.Module == 16 && l.Message.contains(nom));
    EXPECT_TRUE(nomme);
    // The date moves on although one photo was skipped; only a refusal by the platform holds it
    // back, as the next test shows.
    EXPECT_NE(synchrotest::ValeurParam(QStringLiteral("SYNCH_PHOT")), QStringLiteral("2024-09-01 08:00:00"));
}

// Two photos are stored so that a single upload proves the stop: with only one, going on after the
// refusal would look the same.
TEST_F(EnvoisEleves, ARefusedPhotoStopsTheStepAndKeepsTheDate)
{
    ElvPhoto(ElevePresent(0), ElvJpeg(10, Qt::red), QStringLiteral("2024-10-01T10:00:00"));
    ElvPhoto(ElevePresent(1), ElvJpeg(10, Qt::red), QStringLiteral("2024-10-01T10:00:00"));
    // The HTTP answer is 200 and the refusal sits in the body as status 500, so the engine has to
    // read the body to notice it.
    m_plateforme->RepondSuite(QStringLiteral("upload"), {{200, fakeplatform::Statut(500)}});
    EXPECT_FALSE(EnvoiePhotos(*m_moteur, *m_ecole));
    EXPECT_EQ(m_plateforme->Televersements().size(), 1u);
    EXPECT_TRUE(m_plateforme->Actions().filter(QStringLiteral("setstatut")).isEmpty());
    EXPECT_EQ(synchrotest::ValeurParam(QStringLiteral("SYNCH_PHOT")), QStringLiteral("2024-09-01 08:00:00"));
}

// No photo row is added here. Finding nothing to send counts as success, so the date is stored
// just as after a real sending.
TEST_F(EnvoisEleves, NoChangedPhotoSaysSoAndStoresTheDate)
{
    ASSERT_TRUE(EnvoiePhotos(*m_moteur, *m_ecole));
    EXPECT_TRUE(m_plateforme->Televersements().empty());
    EXPECT_EQ(synchrotest::LignesLog().front().Message, QStringLiteral("Pas de photos envoyées"));
    EXPECT_NE(synchrotest::ValeurParam(QStringLiteral("SYNCH_PHOT")), QStringLiteral("2024-09-01 08:00:00"));
}

// Starts from TAccesParents rather than from a sending function, to check that the window's code
// and the engine work together, on success and on refusal.
TEST_F(EnvoisEleves, AccessesGivenInTheParentsWindowGoThroughTheRealEngine)
{
    // The installed function makes a new engine each time it is called, and stays in place until
    // it is replaced at the end of the test.
    InstallSynchronisationPlateforme([] { return std::make_unique<TFrmSynchronisationAutomatique>(); });
    const int eleveId = ElevePresent(0);
    TAccesParents acces(m_ecole.get());
    TEleve *eleve = m_ecole->GetEleveById(eleveId);
    ASSERT_TRUE(acces.CreeAcces({eleve}));
    const auto fichiers = Fichiers();
    // The accounts come before the links, which refer to a parent by its id.
    ASSERT_EQ(fichiers.size(), 2u);
    EXPECT_EQ(fichiers[0].first, QByteArray("parents.xml"));
    EXPECT_EQ(fichiers[1].first, QByteArray("attrib_parents.xml"));
    const TParentEleve *lien = acces.Liens()->FindByEleve(eleveId, false);
    ASSERT_TRUE(lien);
    EXPECT_TRUE(fichiers[1].second.contains(QByteArray(
        "<idparenteleve>" + QByteArray::number(lien->Id) + "</idparenteleve>\r\n<idparent>" +
        QByteArray::number(lien->PARENT_ID) + "</idparent>\r\n<ideleve>" + QByteArray::number(eleveId) +
        "</ideleve>\r\n<statut>1</statut>")));

    // The platform refusing the links: the access is put back as it was.
    m_plateforme->EffaceJournal();
    const int autre = ElevePresent(1);
    m_plateforme->Repond(QStringLiteral("startsynchro"), {200, fakeplatform::Statut(200)});
    // The first upload, the parents' file, is accepted and the second, the links, is refused, so
    // the failure comes when half the work is already done on the platform.
    m_plateforme->RepondSuite(QStringLiteral("upload"), {{200, fakeplatform::Statut(200)}, {200, fakeplatform::Statut(500)}});
    EXPECT_FALSE(acces.CreeAcces({m_ecole->GetEleveById(autre)}));
    // Counting in the database, not in the object's own list, shows that no active link for this
    // pupil was left stored.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE ELEVE_ID = %1 AND FLG_STATUT = 1")
                             .arg(autre))
                  .toInt(),
              0);
    // Takes the function out again so that later tests in the same process do not reach this
    // engine.
    InstallSynchronisationPlateforme({});
}

} // namespace

namespace {

// The pupil 123456 must still be sent, with an empty payment reference and a single log line,
// without failing the step for the others.
TEST_F(EnvoisEleves, AnIdentifierTooLongForAPaymentReferenceLeavesItEmptyAndIsLoggedOnce)
{
    const int modele = ElevePresent(0);
    ExecSql(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM, SEXE_TYPE) VALUES (123456, 'Longuet', 'Ida', 'F')"));
    // The study row is copied from a present pupil so that the new one lands in an existing class
    // of 2024. The NULL exit date keeps the copy to the study still running.
    ExecSql(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
                           "CODE_IMPLANTATION, INSCRIPTION_DATE) SELECT 999001, 123456, 2024, CLASSE_CODE, GRILLE_CODE, "
                           "SOUS_CLASSE, CODE_IMPLANTATION, INSCRIPTION_DATE FROM ETUDES WHERE ELEVE_ID = %1 AND "
                           "ANNEE_SCOLAIRE = 2024 AND DATE_SORTIE IS NULL")
                .arg(modele));
    OuvreEcole();
    // If the school had not taken the pupil in, the checks below would fail for a reason unrelated
    // to the reference.
    ASSERT_TRUE(m_ecole->GetEleveById(123456));
    ASSERT_TRUE(EnvoieEleves(*m_moteur, *m_ecole));
    const QByteArray f = Fichiers().at(0).second;
    EXPECT_TRUE(envoistest::Enregistrement(f, "<ideleve>123456</ideleve>").contains("<communication_frais></communication_frais>"));
    // The model pupil is the counter-check: his reference is filled in, so the empty one comes
    // from the identifier and not from the class or the settings.
    EXPECT_TRUE(envoistest::Enregistrement(f, "<ideleve>" + QByteArray::number(modele) + "</ideleve>").contains("<communication_frais>+++"));
    int lignes = 0;
    for (const auto &l : synchrotest::LignesLog())
        if (l.Message.contains(QStringLiteral("LONGUET Ida")))
            ++lignes;
    EXPECT_EQ(lignes, 1);
}

} // namespace

namespace {

// The same pupils are sent twice, with FLG_TARIF at 0 and then at 1, while REGL_TARIF stays at 1,
// so only the first parameter can explain the difference.
TEST_F(EnvoisEleves, MealTariffCategoryOnlyWhileTariffsByLevelAreOn)
{
    const struct
    {
        const char *tarif;
        bool parNiveau;
    } cas[] = {{"0", false}, {"1", true}};
    for (const auto &c : cas) {
        synchrotest::Param(QStringLiteral("FLG_TARIF"), QString::fromLatin1(c.tarif));
        synchrotest::Param(QStringLiteral("REGL_TARIF"), QStringLiteral("1"));
        // The engine already exists when the parameters change, so it has to read them again
        // before the sending.
        m_moteur->RechargeParametres();
        m_plateforme->EffaceJournal();
        ASSERT_TRUE(EnvoieEleves(*m_moteur, *m_ecole));
        const QByteArray f = Fichiers().at(0).second;
        int verifies = 0;
        for (int c2 = 0; c2 < m_ecole->NbClasses(); ++c2) {
            const TClasse *classe = m_ecole->GetClasse(c2);
            // An empty class code gives a null character, which avoids reading at(0) and falls
            // into the last category.
            const QChar niveau = classe->ClasseCode.isEmpty() ? QChar() : classe->ClasseCode.at(0).toUpper();
            // With tariffs by level off the value is 0 for everyone. With them on, a code
            // beginning with m or M gives 1, one beginning with P gives 2 and any other gives 3.
            const char *attendu = !c.parNiveau ? "0" : niveau == u'M' ? "1" : niveau == u'P' ? "2" : "3";
            for (int i = 0; i < classe->NbEleves(); ++i, ++verifies)
                EXPECT_TRUE(envoistest::Enregistrement(f, "<ideleve>" + QByteArray::number(classe->GetEleve(i)->ELEVE_ID) +
                                                              "</ideleve>")
                                .contains(QByteArray(QByteArray("<type_etude>") + attendu + "</type_etude>")))
                    << classe->ClasseCode.toStdString() << " " << c.tarif;
        }
        // Without pupils the loops would check nothing and the test would pass, so at least one
        // comparison is required.
        EXPECT_GT(verifies, 0);
    }
}

} // namespace

namespace {

// A NULL photo is handled differently from unreadable bytes: the row is sent, with an empty
// picture element that the schema accepts, and it counts as one photo in the log.
TEST_F(EnvoisEleves, AChangedRowWithoutPhotoSendsAnEmptyPicture)
{
    const int sansPhoto = ElevePresent(0);
    ExecSql(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, FLG_SYNCHRONISE, DATE_MODIF) "
                           "VALUES (%1, NULL, 0, '2024-10-01 10:00:00')")
                .arg(sansPhoto));
    ASSERT_TRUE(EnvoiePhotos(*m_moteur, *m_ecole));
    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    EXPECT_EQ(envoistest::Enregistrements(fichiers[0].second),
              QList<QByteArray>{"<data>\r\n<ideleve>" + QByteArray::number(sansPhoto) +
                                "</ideleve>\r\n<picture></picture>\r\n</data>\r\n"});
    EXPECT_EQ(envoistest::Xmllint("photos.xsd", fichiers[0].second).first, 0);
    EXPECT_EQ(synchrotest::LignesLog().front().Message, QStringLiteral("1 photo envoyées"));
}

} // namespace
