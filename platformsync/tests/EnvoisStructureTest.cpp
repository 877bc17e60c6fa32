// The school year's frame against the fake platform: sites (obsolete ones
// left out, the temporary site of a school without any), teachers (status,
// level, logins made and kept, passwords in the file only), subjects,
// attributions, report-card models and class report cards, course periods
// (too many asked: nothing sent) and the parameters' file with its blanks.

#include "platformsync/tests/EnvoisFixture.h"

#include "core/Secrets.h"
#include "model/school/Classe_Professeurs.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/EnvoisStructure.h"

namespace {


// Checks the files that describe the school itself, from sites and teachers to course periods and
// parameters. A test edits rows or parameters, reloads what holds them in memory (OuvreEcole for
// the school, RechargeParametres for the engine), calls one of the Envoie functions and reads the
// upload back through SeulFichier. That helper expects a single upload, so a test that sends
// several files empties the platform's journal between them. The failure cases look instead at the
// absence of uploads, the status reported to the platform and the newest log line. A key file in a
// temporary directory serves the encrypted passwords.
class EnvoisStructure : public envoistest::EnvoisFixture
{
protected:
    void SetUp() override
    {
        envoistest::EnvoisFixture::SetUp();
        ASSERT_TRUE(m_cles.isValid());
        // Set before a test body runs, so that what it encrypts with Secrets::Encrypt and what the
        // send decrypts use the same key file, one that belongs to this test.
        Secrets::SetSchoolKeyFile(m_cles.filePath(QStringLiteral("quio-ecole.key")));
    }
    void TearDown() override
    {
        // The path is shared by the whole process, so it is given up here, before the destruction
        // of m_cles removes the directory it points into.
        Secrets::SetSchoolKeyFile(QString());
        envoistest::EnvoisFixture::TearDown();
    }
    // The one file received, and xmllint's verdict on it.
    QByteArray SeulFichier(const char *nom, const char *xsd)
    {
        const auto fichiers = Fichiers();
        // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
        // a function that returns a QByteArray. The empty check that follows therefore has to
        // guard fichiers[0] by itself.
        EXPECT_EQ(fichiers.size(), 1u);
        if (fichiers.empty())
            return {};
        EXPECT_EQ(fichiers[0].first, QByteArray(nom));
        const auto [code, dit] = envoistest::Xmllint(xsd, fichiers[0].second);
        EXPECT_EQ(code, 0) << nom << ": " << dit.toStdString();
        return fichiers[0].second;
    }
    // Removes its directory when the fixture object is destroyed, after TearDown.
    QTemporaryDir m_cles;
};

TEST_F(EnvoisStructure, SitesLeaveTheObsoleteOneOut)
{
    // One site is made obsolete and another is inspected in detail, so two are needed.
    ASSERT_GE(m_ecoleFixture.siteIds.size(), 2);
    ExecSql(QStringLiteral("UPDATE IMPLANTATION SET OBSOLETE = '1' WHERE IMPLANTATION_ID = %1").arg(m_ecoleFixture.siteIds.at(1)));
    // The short name carries <, > and & to exercise the escaping, and FLG_FONDAMENTAL at 1 leads
    // to the type_implantation of 2 checked at the end of the record.
    ExecSql(QStringLiteral("UPDATE IMPLANTATION SET LIBELLE_COURT = 'Site <Nord> & co', DIRECTION_CIVILITE = 2, "
                           "FLG_FONDAMENTAL = 1 WHERE IMPLANTATION_ID = %1")
                .arg(m_ecoleFixture.siteIds.at(0)));
    OuvreEcole();
    ASSERT_TRUE(EnvoieImplantations(*m_moteur, *m_ecole));
    const QByteArray f = SeulFichier("implantation.xml", "implantation.xsd");
    // The IS NULL test is needed: in SQL, NULL <> '1' is not true, so sites that never had the
    // flag set would drop out of the count.
    const int actifs = FirstValue(QStringLiteral("SELECT COUNT(*) FROM IMPLANTATION WHERE OBSOLETE IS NULL OR OBSOLETE <> '1'")).toInt();
    EXPECT_EQ(envoistest::Enregistrements(f).size(), actifs);
    // The file identifies a site by its CODE_IMPLANTATION, not by the IMPLANTATION_ID used in the
    // queries, hence this lookup.
    const QString obsolete =
        FirstValue(QStringLiteral("SELECT CODE_IMPLANTATION FROM IMPLANTATION WHERE IMPLANTATION_ID = %1").arg(m_ecoleFixture.siteIds.at(1)))
            .toString();
    // Enregistrement gives back empty bytes when no record starts with that element, which is the
    // expected outcome here.
    EXPECT_TRUE(envoistest::Enregistrement(f, "<id>" + obsolete.toLatin1() + "</id>").isEmpty());
    const QString code =
        FirstValue(QStringLiteral("SELECT CODE_IMPLANTATION FROM IMPLANTATION WHERE IMPLANTATION_ID = %1").arg(m_ecoleFixture.siteIds.at(0)))
            .toString();
    const QByteArray site = envoistest::Enregistrement(f, "<id>" + code.toLatin1() + "</id>");
    EXPECT_TRUE(site.contains("<libelle_court>Site &lt;Nord&gt; &amp; co</libelle_court>\r\n"));
    EXPECT_TRUE(site.contains("<civilite>2</civilite>\r\n"));
    EXPECT_TRUE(site.endsWith("<type_implantation>2</type_implantation>\r\n</data>\r\n"));
    EXPECT_EQ(synchrotest::LignesLog().front().Message, QStringLiteral("Implantations synchronisées"));
}

TEST_F(EnvoisStructure, ASchoolWithoutSitesSendsOneMadeOfItsParameters)
{
    ExecSql(QStringLiteral("DELETE FROM IMPLANTATION"));
    synchrotest::Param(QStringLiteral("NOM_ECOLE"), QStringLiteral("Athénée d'Ici"));
    synchrotest::Param(QStringLiteral("ADRS_ECOLE"), QStringLiteral("Rue Haute"));
    // With the house number blank, adresse must be the street alone.
    synchrotest::Param(QStringLiteral("NUM_ECOLE"), QString());
    synchrotest::Param(QStringLiteral("CP_ECOLE"), QStringLiteral("5000"));
    synchrotest::Param(QStringLiteral("LOCA_ECOLE"), QStringLiteral("Namur"));
    synchrotest::Param(QStringLiteral("TEL_ECOLE"), QStringLiteral("081"));
    synchrotest::Param(QStringLiteral("DIR_NOM"), QStringLiteral("Lenoir"));
    synchrotest::Param(QStringLiteral("DIR_PRENOM"), QStringLiteral("Anne"));
    // The engine holds the parameters in memory, and the school details written above have to be
    // read again before the send.
    m_moteur->RechargeParametres();
    OuvreEcole();
    ASSERT_GT(m_ecole->NbClasses(), 0);
    // The temporary site takes the site code of the first class, or A when that code is blank, so
    // that the id in the file matches what the class refers to.
    QString premier = m_ecole->GetClasse(0)->CodeImplantation.trimmed();
    if (premier.isEmpty())
        premier = QStringLiteral("A");
    ASSERT_TRUE(EnvoieImplantations(*m_moteur, *m_ecole));
    const QByteArray f = SeulFichier("implantation.xml", "implantation.xsd");
    // The literal is cut after the second E9 because a hexadecimal escape takes in every hex digit
    // that follows, and the next letter, e, is one. The whole list is compared, so a second site
    // would fail the test too.
    EXPECT_EQ(envoistest::Enregistrements(f),
              QList<QByteArray>{"<data>\r\n<id>" + premier.toLatin1() +
                                "</id>\r\n<libelle_court>Ath\xE9n\xE9" "e d'Ici</libelle_court>\r\n<adresse>Rue Haute</adresse>\r\n"
                                "<cp>5000</cp>\r\n<localite>Namur</localite>\r\n<telephone>081</telephone>\r\n"
                                "<civilite>0</civilite>\r\n<nom>Lenoir</nom>\r\n<prenom>Anne</prenom>\r\n"
                                "<type_implantation>1</type_implantation>\r\n</data>\r\n"});
    // The site made up for the file is not written to the database.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM IMPLANTATION")).toInt(), 0);
}

TEST_F(EnvoisStructure, TeachersWithStatusLevelLoginAndPasswordInTheFileOnly)
{
    TProfesseurs profs;
    ASSERT_GE(profs.Count(), 2);
    const int sansLogin = m_ecoleFixture.teacherIds.at(0);
    // The NULL login forces one to be made during the send. The password is stored encrypted and
    // contains an &, so the file must show it both decrypted and escaped.
    ExecSql(QStringLiteral("UPDATE PROFESSEUR SET CODE_LOGIN = NULL, MOT_PASSE = '%1', FLG_FONDAMENTAL = 1 "
                           "WHERE PROFESSEUR_ID = %2")
                .arg(Secrets::Encrypt(QStringLiteral("Craie&Tableau")))
                .arg(sansLogin));
    OuvreEcole();
    ASSERT_TRUE(EnvoieProfesseurs(*m_moteur, *m_ecole));
    const QByteArray f = SeulFichier("professeurs.xml", "professeurs.xsd");
    // One record per teacher, obsolete ones included.
    EXPECT_EQ(envoistest::Enregistrements(f).size(), profs.Count());
    // Read back from the database after the send: the login made must have been stored, and the
    // file must carry that same one.
    const QString login =
        FirstValue(QStringLiteral("SELECT CODE_LOGIN FROM PROFESSEUR WHERE PROFESSEUR_ID = %1").arg(sansLogin)).toString();
    ASSERT_FALSE(login.trimmed().isEmpty());
    const QByteArray prof = envoistest::Enregistrement(f, "<idprofesseur>" + QByteArray::number(sansLogin) + "</idprofesseur>");
    // The type of 9 goes with the FLG_FONDAMENTAL set on this teacher above.
    EXPECT_TRUE(prof.contains(QByteArray("<login>" + login.toLatin1() +
                                         "</login>\r\n<password>Craie&amp;Tableau</password>\r\n<type>9</type>")))
        << prof.constData();
    EXPECT_TRUE(envoistest::Enregistrement(f, "<idprofesseur>" + QByteArray::number(m_ecoleFixture.obsoleteTeacherId) + "</idprofesseur>")
                    .contains("<statut>9</statut>"));
    // Counting over the whole file shows that no active teacher was given status 9 either. The
    // type element also holds a 9 but has another tag, so it is not counted.
    EXPECT_EQ(f.count("<statut>9</statut>"),
              FirstValue(QStringLiteral("SELECT COUNT(*) FROM PROFESSEUR WHERE OBSOLETE = '1'")).toInt());
    // The clear password belongs in the upload; no log line may repeat even its first word.
    for (const auto &l : synchrotest::LignesLog())
        EXPECT_FALSE(l.Message.contains(QStringLiteral("Craie")));
    EXPECT_EQ(synchrotest::LignesLog().front().Message, QStringLiteral("%1 professeurs synchronisés").arg(profs.Count()));
}

TEST_F(EnvoisStructure, TeacherLoginMadeStaysWhenTheFileFails)
{
    const int sansLogin = m_ecoleFixture.teacherIds.at(0);
    ExecSql(QStringLiteral("UPDATE PROFESSEUR SET CODE_LOGIN = NULL WHERE PROFESSEUR_ID = %1").arg(sansLogin));
    // A password this workstation cannot read, on the teacher listed last.
    ExecSql(QStringLiteral("UPDATE PROFESSEUR SET MOT_PASSE = 'enc:illisible' WHERE NOM = (SELECT MAX(NOM) FROM PROFESSEUR)"));
    OuvreEcole();
    // One unreadable password fails the whole send: nothing is uploaded for the other teachers,
    // and the platform is told that the file is nok.
    EXPECT_FALSE(EnvoieProfesseurs(*m_moteur, *m_ecole));
    EXPECT_TRUE(m_plateforme->Televersements().empty());
    EXPECT_TRUE(m_plateforme->Actions().contains(QStringLiteral("setstatut professeurs nok")));
    // The login made for this teacher is kept in the database although no file left, so a failed
    // send does not undo it.
    EXPECT_FALSE(FirstValue(QStringLiteral("SELECT CODE_LOGIN FROM PROFESSEUR WHERE PROFESSEUR_ID = %1").arg(sansLogin))
                     .toString()
                     .trimmed()
                     .isEmpty());
    EXPECT_EQ(synchrotest::LignesLog().front().Module, 3);
}

TEST_F(EnvoisStructure, SubjectsAttributionsAndClassCardsPassTheirSchemas)
{
    ASSERT_TRUE(EnvoieMatieres(*m_moteur, *m_ecole));
    const QByteArray matieres = SeulFichier("matieres.xml", "matieres.xsd");
    // Every row of MATIERES is expected in the file, with no filter.
    EXPECT_EQ(envoistest::Enregistrements(matieres).size(), FirstValue(QStringLiteral("SELECT COUNT(*) FROM MATIERES")).toInt());

    // Without this the subjects' file would still be in the journal and SeulFichier would find
    // two.
    m_plateforme->EffaceJournal();
    ASSERT_TRUE(EnvoieAttributions(*m_moteur, *m_ecole));
    // The name keeps its .gz although the bytes are already unzipped by Fichiers, so the schema is
    // checked against plain XML.
    const QByteArray attributions = SeulFichier("attributions.xml.gz", "attributions.xsd");
    EXPECT_TRUE(attributions.contains("<table_name>attribution</table_name>"));

    m_plateforme->EffaceJournal();
    ASSERT_TRUE(EnvoieBulletinsClasses(*m_moteur, *m_ecole));
    // The returned bytes are not needed: the name, the single upload and the schema are checked
    // inside SeulFichier.
    SeulFichier("bulletins_classes.xml", "bulletins_classes.xsd");
}

TEST_F(EnvoisStructure, ModelsSkipTheObsoleteOneAndCountTheirPeriods)
{
    // The periods and models of the demo school are cleared, so that the record count depends on
    // the three models below alone.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_MODELE_PERIODE"));
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_MODELE"));
    // obsolete is pasted into the SQL as it stands, so a caller passes NULL or a value with its
    // own quotes. Period 1 is open and flagged for parents, period 2 has type 4, and the remaining
    // ones are closed with type 0.
    const auto modele = [](int id, const char *obsolete, int periodes) {
        ExecSql(QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL, OBSOLETE) VALUES (%1, 'M%1', 3, %2)")
                    .arg(id)
                    .arg(QString::fromLatin1(obsolete)));
        for (int p = 1; p <= periodes; ++p)
            ExecSql(QStringLiteral("INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, OUVERT, "
                                   "TYPE_PERIODE, FLG_PARENT, TYPE_COTE_COMPORT, DATE_FIN) "
                                   "VALUES (%1, %2, 'Noël & co', '%3', %4, %5, 1, '2024-12-20 00:00:00')")
                        .arg(id)
                        .arg(p)
                        .arg(p == 1 ? "1" : "0")
                        .arg(p == 2 ? 4 : 0)
                        .arg(p == 1 ? 1 : 0));
    };
    modele(9001, "NULL", 3);
    modele(9002, "'1'", 4);
    modele(9003, "NULL", 2);
    ASSERT_TRUE(EnvoieModelesBulletins(*m_moteur, false));
    const QByteArray f = SeulFichier("modeles_bulletins.xml", "modeles_bulletins.xsd");
    // One record per period, not per model: 3 for model 9001 and 2 for 9003 make 5, while the 4
    // periods of obsolete 9002 are left out.
    EXPECT_EQ(envoistest::Enregistrements(f).size(), 5);
    EXPECT_FALSE(f.contains("<id_modele_bulletin>9002</id_modele_bulletin>"));
    // A stored period type of 0 is sent as 1, whereas the 4 of the second period stays 4. The
    // acronym repeats the label, and the end date loses its time.
    EXPECT_EQ(envoistest::Enregistrements(f).first(),
              QByteArray("<data>\r\n<id_modele_bulletin>9001</id_modele_bulletin>\r\n<type_bulletin>3</type_bulletin>\r\n"
                         "<num_periode>1</num_periode>\r\n<type_periode>1</type_periode>\r\n"
                         "<libelle_periode>No\xEBl &amp; co</libelle_periode>\r\n<acronyme_periode>No\xEBl &amp; co</acronyme_periode>\r\n"
                         "<type_cote_compo>1</type_cote_compo>\r\n<statut>1</statut>\r\n<statut_parent>1</statut_parent>\r\n"
                         "<date_fin>2024-12-20</date_fin>\r\n</data>\r\n"));
    EXPECT_TRUE(envoistest::Enregistrements(f).at(1).contains("<type_periode>4</type_periode>\r\n"));
    EXPECT_EQ(synchrotest::LignesLog().front().Message, QStringLiteral("5 modèles de bulletins synchronisés"));

    // With true the send logs a different message. The journal now holds two uploads, so
    // SeulFichier is not used again here.
    ASSERT_TRUE(EnvoieModelesBulletins(*m_moteur, true));
    EXPECT_EQ(synchrotest::LignesLog().front().Message, QStringLiteral("Ouverture / fermeture de périodes"));
}

TEST_F(EnvoisStructure, CoursePeriodsAndTooManyAskedSendsNothing)
{
    const int definies = FirstValue(QStringLiteral("SELECT COUNT(*) FROM PERIODE_COURS")).toInt();
    // At least two periods are needed, so that asking for one fewer still leaves a record to
    // compare.
    ASSERT_GT(definies, 1);
    // TOTPERIODE says how many periods to send. With 8 defined, for example, this asks for 7 and
    // the file stops there, while the later 9 cannot be met and fails the send.
    synchrotest::Param(QStringLiteral("TOTPERIODE"), QString::number(definies - 1));
    m_moteur->RechargeParametres();
    ASSERT_TRUE(EnvoiePeriodesCours(*m_moteur));
    const QByteArray f = SeulFichier("periode_cours.xml", "periode_cours.xsd");
    const QString premiere = FirstValue(QStringLiteral("SELECT HEURE FROM PERIODE_COURS WHERE PERIODE = 1")).toString();
    EXPECT_EQ(envoistest::Enregistrements(f).size(), definies - 1);
    EXPECT_EQ(envoistest::Enregistrements(f).first(),
              QByteArray("<data>\r\n<periode>1</periode>\r\n<heure>" + premiere.toLatin1() + "</heure>\r\n</data>\r\n"));

    m_plateforme->EffaceJournal();
    synchrotest::Param(QStringLiteral("TOTPERIODE"), QString::number(definies + 1));
    m_moteur->RechargeParametres();
    // Asking for more periods than are defined yields no partial file: the call returns false,
    // nothing is uploaded and the platform gets nok.
    EXPECT_FALSE(EnvoiePeriodesCours(*m_moteur));
    EXPECT_TRUE(m_plateforme->Televersements().empty());
    EXPECT_TRUE(m_plateforme->Actions().contains(QStringLiteral("setstatut periode_cours nok")));
    EXPECT_TRUE(synchrotest::LignesLog().front().Message.startsWith(QStringLiteral("Erreur lors de la création du fichier période")));
}

TEST_F(EnvoisStructure, ParametersKeepTheirBlanksAndTheMealTimeByReservationMode)
{
    synchrotest::Param(QStringLiteral("REPA_LOCAL"), QStringLiteral("Liège"));
    synchrotest::Param(QStringLiteral("VIR_LOCALI"), QStringLiteral("Huy"));
    synchrotest::Param(QStringLiteral("REPA_ECOLE"), QStringLiteral("Cantine & Cie"));
    synchrotest::Param(QStringLiteral("REPA_ALERT"), QStringLiteral("2,5"));
    synchrotest::Param(QStringLiteral("REPA_HEURF"), QStringLiteral("09:30:00"));
    synchrotest::Param(QStringLiteral("REPA_HEURE"), QStringLiteral("10:15:00"));
    // With this and FLG_FRAIS at 0 the two movement dates stay out, which gives 27 records here
    // against 29 in the next test.
    synchrotest::Param(QStringLiteral("SYNCH_REPA"), QStringLiteral("0"));
    synchrotest::Param(QStringLiteral("FLG_FRAIS"), QStringLiteral("0"));
    const struct
    {
        const char *mode;
        // Mode 0 writes the parameter without a value element, mode 1 takes REPA_HEURF and mode 2
        // takes REPA_HEURE. The date 1899-12-30 is day zero of TDateTime, that is, a time with no
        // day attached.
        QByteArray heure;
    } cas[] = {
        {"0", "<data>\r\n<parametre>time_max_repas</parametre>\r\n</data>\r\n"},
        {"1", "<data>\r\n<parametre>time_max_repas</parametre>\r\n<valeur_parametre>1899-12-30 09:30:00</valeur_parametre>\r\n</data>\r\n"},
        {"2", "<data>\r\n<parametre>time_max_repas</parametre>\r\n<valeur_parametre>1899-12-30 10:15:00</valeur_parametre>\r\n</data>\r\n"},
    };
    for (const auto &c : cas) {
        synchrotest::Param(QStringLiteral("REPAS_LMV"), QString::fromLatin1(c.mode));
        // The engine has to read REPAS_LMV again in each pass, or it would go on with the previous
        // mode.
        m_moteur->RechargeParametres();
        m_plateforme->EffaceJournal();
        ASSERT_TRUE(EnvoieParametres(*m_moteur, *m_ecole)) << c.mode;
        const QByteArray f = SeulFichier("quio_param.xml", "quio_param.xsd");
        const QList<QByteArray> e = envoistest::Enregistrements(f);
        ASSERT_EQ(e.size(), 27) << c.mode;
        // Records are checked by position, so a parameter added or moved in the file shifts the
        // indexes used below.
        EXPECT_EQ(e.at(0), QByteArray("<data>\r\n<parametre>nom_beneficiaire</parametre>\r\n"
                                      "<valeur_parametre>Cantine &amp; Cie</valeur_parametre>\r\n</data>\r\n"));
        // The blank before the line end, after both closing tags, is part of the expected bytes;
        // the town of record 22 has it as well, while the neighbouring records do not.
        EXPECT_EQ(e.at(3), QByteArray("<data>\r\n<parametre>ville_beneficiaire</parametre> \r\n"
                                      "<valeur_parametre>Li\xE8ge</valeur_parametre> \r\n</data>\r\n"));
        // The decimal comma is sent as entered, without conversion to a point.
        EXPECT_EQ(e.at(6), QByteArray("<data>\r\n<parametre>seuil_alerte_repas</parametre>\r\n"
                                      "<valeur_parametre>2,5</valeur_parametre>\r\n</data>\r\n"));
        EXPECT_EQ(e.at(9), c.heure) << c.mode;
        EXPECT_EQ(e.at(10), QByteArray("<data>\r\n<parametre>reserv_repas</parametre>\r\n<valeur_parametre>") +
                                c.mode + "</valeur_parametre>\r\n</data>\r\n");
        EXPECT_EQ(e.at(22), QByteArray("<data>\r\n<parametre>ville_beneficiaire_frais</parametre> \r\n"
                                       "<valeur_parametre>Huy</valeur_parametre> \r\n</data>\r\n"));
    }
    EXPECT_EQ(synchrotest::LignesLog().front().Message, QStringLiteral("Paramètre synchronisés"));
}

TEST_F(EnvoisStructure, MovementDatesOnlyWithMealsOrFeesOnTheLatestTransfer)
{
    synchrotest::Param(QStringLiteral("SYNCH_REPA"), QStringLiteral("1"));
    // This transfer's date is the value both movement records must carry.
    ExecSql(QStringLiteral("INSERT INTO EXTRAITS (EXTRAIT_ID, ANNEE_SCOLAIRE, DATE_VIREMENT, MONTANT) "
                           "VALUES (990001, 2024, '2024-11-05 00:00:00', 10)"));
    m_moteur->RechargeParametres();
    ASSERT_TRUE(EnvoieParametres(*m_moteur, *m_ecole));
    const QList<QByteArray> e = envoistest::Enregistrements(SeulFichier("quio_param.xml", "quio_param.xsd"));
    // The 27 usual records plus the two movement dates, which come last.
    ASSERT_EQ(e.size(), 29);
    EXPECT_EQ(e.at(27), QByteArray("<data>\r\n<parametre>date_mouvement_repas</parametre>\r\n"
                                   "<valeur_parametre>2024-11-05 00:00:00</valeur_parametre>\r\n</data>\r\n"));
    // The explicit copy is needed because replace changes its object in place and e is const.
    // Apart from the parameter's name, the two records must be identical.
    EXPECT_EQ(e.at(28), QByteArray(e.at(27)).replace("date_mouvement_repas", "date_mouvement_frais"));
}

} // namespace

namespace {

// Places one subject and its sub-subject on a pupil's class and grid, then sends the attributions
// under three settings and compares the pupil's records in full.
TEST_F(EnvoisStructure, AttributionsOfASubjectAndItsSubSubjectWithModulesAndTheHiddenParent)
{
    TEleve *eleve = nullptr;
    // There is no break, so the last pupil who fits is kept. The grid must not be blank, because
    // the rows inserted below are tied to the pupil by class code and grid code.
    for (int id : m_ecoleFixture.studentIds)
        if (TEleve *e = m_ecole->GetEleveById(id);
            e && !e->FlgSortie && !e->GRILLE_CODE.trimmed().isEmpty() && e->Classe && e->Classe->Niveau == 3)
            eleve = e;
    ASSERT_TRUE(eleve);
    // Copied as a plain number because the loop opens the school again, which destroys the TEcole
    // that eleve came from.
    const int eleveId = eleve->ELEVE_ID;
    const int parent = m_ecoleFixture.subjectIds.at(0), sous = m_ecoleFixture.subjectIds.at(1);
    const int prof = m_ecoleFixture.teacherIds.at(0);
    ExecSql(QStringLiteral("UPDATE MATIERES SET TYPE_MATIERE = 'A' WHERE MATIEREID = %1").arg(parent));
    ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, PROFID, CODEETUDE, CODEGRILLE, "
                           "ANNEESCOLAIRE, SEUIL) VALUES (5001, %1, %2, '%3', '%4', 2024, 3)")
                .arg(parent)
                .arg(prof)
                .arg(eleve->CLASSE_CODE, eleve->GRILLE_CODE));
    // ROOT_MATIERECLASSE ties this row to 5001. That is why its record names the parent in
    // idmatiere and puts this subject in idsousmatiere. It has no SEUIL of its own, yet the same
    // ending is expected as for the parent.
    ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, PROFID, CODEETUDE, CODEGRILLE, "
                           "ANNEESCOLAIRE, ROOT_MATIERECLASSE) VALUES (5002, %1, %2, '%3', '%4', 2024, 5001)")
                .arg(sous)
                .arg(prof)
                .arg(eleve->CLASSE_CODE, eleve->GRILLE_CODE));
    // Both expected records start this way and differ only in idsousmatiere, which is empty for
    // the parent.
    const QByteArray debut = "<data>\r\n<idprofesseur>" + QByteArray::number(prof) + "</idprofesseur>\r\n<ideleve>" +
                             QByteArray::number(eleveId) + "</ideleve>\r\n<idmatiere>" + QByteArray::number(parent) +
                             "</idmatiere>\r\n";
    const struct
    {
        const char *module;   // BUL_MODULE
        const char *switches; // ATTR_EVAL and ATTR_EPREU
        QByteArray fin;       // after idsousmatiere
    } cas[] = {
        {"1", "0", "<no_display_parent>1</no_display_parent>\r\n<module>3</module>\r\n</data>\r\n"},
        {"0", "0", "<no_display_parent>1</no_display_parent>\r\n<module></module>\r\n</data>\r\n"},
        // The evaluation type repeats the element; a third-year pupil sits the test.
        {"0", "1",
         "<no_display_parent>1</no_display_parent>\r\n<no_display_parent>0</no_display_parent>\r\n"
         "<epreuve>9</epreuve>\r\n<module></module>\r\n</data>\r\n"},
    };
    for (const auto &c : cas) {
        synchrotest::Param(QStringLiteral("BUL_MODULE"), QString::fromLatin1(c.module));
        synchrotest::Param(QStringLiteral("ATTR_EVAL"), QString::fromLatin1(c.switches));
        synchrotest::Param(QStringLiteral("ATTR_EPREU"), QString::fromLatin1(c.switches));
        m_moteur->RechargeParametres();
        OuvreEcole();
        m_plateforme->EffaceJournal();
        ASSERT_TRUE(EnvoieAttributions(*m_moteur, *m_ecole)) << c.module;
        const QByteArray f = SeulFichier("attributions.xml.gz", "attributions.xsd");
        // The file also covers other pupils, so this pupil's records are picked out. Comparing
        // them as a list then checks their number and order, parent first.
        QList<QByteArray> miennes;
        for (const QByteArray &e : envoistest::Enregistrements(f))
            if (e.contains(QByteArray("<ideleve>" + QByteArray::number(eleveId) + "</ideleve>")))
                miennes << e;
        EXPECT_EQ(miennes, (QList<QByteArray>{debut + "<idsousmatiere></idsousmatiere>\r\n" + c.fin,
                                              debut + "<idsousmatiere>" + QByteArray::number(sous) +
                                                  "</idsousmatiere>\r\n" + c.fin}))
            << c.module;
    }
}

} // namespace
