// The first-generation files and their transport: each table against its
// schema, records byte for byte (a teacher given a login, a pupil without
// co-titular in both forms, a model period of type 0, a photo's lines), the
// writers' progress, the attribution counter of the older dialog, the grade
// lines by calculation type in both element orders with their bounds and
// kept cards; then the upload, the import request and the private API call
// against the fake platform, and the Lumeval right.

#include "platformsync/tests/CotesPlateformeFixture.h"
#include "platformsync/tests/EnvoisFixture.h"

#include "core/Droits.h"
#include "core/Secrets.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/Class_ProfesseursEffectifs.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/FichiersWeb.h"

#include <QBuffer>
#include <QImage>

namespace {

using fakeplatform::Statut;

// One call of the progress handler. The tests keep them in the order received, because the last
// has a meaning of its own: no text, and the position at the maximum.
struct FwRapport
{
    QString Detail;
    int Position = 0;
    int Maximum = 0;
};

// Bytes compared as text: a failure then shows them.
std::string FwTexte(const QByteArray &octets)
{
    // Latin-1 gives each byte a character, so two different byte arrays stay different as text.
    // The byte E9, for example, is printed as é.
    return QString::fromLatin1(octets).toStdString();
}

QByteArray FwLit(const QString &chemin)
{
    QFile f(chemin);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The picture has a single colour and a known size. JPEG loses detail, so the photo test compares
// the size after reading it back and not the pixels.
QByteArray FwJpeg(int largeur, int hauteur)
{
    QImage image(largeur, hauteur, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray octets;
    QBuffer b(&octets);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG");
    return octets;
}

// Writes one file with `ecrit` in `dossier` and returns its bytes.
QByteArray FwFichier(const QTemporaryDir &dossier, const char *table,
                     const std::function<int(TFichierPlateforme &)> &ecrit, int *nombre = nullptr,
                     const char *action = "fullsync")
{
    // The name is the same for each call, so a new file replaces the one before in the same
    // folder; the returned bytes are a copy that does not depend on it.
    const QString chemin = dossier.filePath(QStringLiteral("fichier.xml"));
    {
        TFichierPlateforme f(chemin, QString::fromLatin1(table), QString::fromLatin1(action));
        // The function passed in adds the records and returns how many. Ending the file is done
        // here, so it must not call Termine itself.
        const int n = ecrit(f);
        if (nombre)
            *nombre = n;
        f.Termine();
    }
    return FwLit(chemin);
}

// The writers' progress: a report per element, then the last one empty at
// the maximum.
void FwVerifieProgression(const std::vector<FwRapport> &rapports, int elements, int maximum,
                          const QString &premier)
{
    // This ASSERT also protects front and back below: with the size right there is at least the
    // closing report. Positions may repeat but not go back. The maximum is given apart from the
    // number of elements since the two differ for some writers: 4 subjects make 5 reports with a
    // maximum of 3.
    ASSERT_EQ(int(rapports.size()), elements + 1);
    for (int i = 0; i < elements; ++i) {
        EXPECT_EQ(rapports[size_t(i)].Maximum, maximum) << i;
        EXPECT_FALSE(rapports[size_t(i)].Detail.isEmpty()) << i;
        if (i > 0)
            EXPECT_GE(rapports[size_t(i)].Position, rapports[size_t(i - 1)].Position);
    }
    if (elements > 0)
        EXPECT_EQ(rapports.front().Detail, premier);
    EXPECT_EQ(rapports.back().Detail, QString());
    EXPECT_EQ(rapports.back().Position, maximum);
    EXPECT_EQ(rapports.back().Maximum, maximum);
}

// Base of the tests that write whole tables from the sample school. The usual path is to change
// rows by SQL, open the school again with OuvreEcole, run one writer through FwFichier with the
// handler of Suivi, then compare the records and the reports.
class FichiersWeb : public envoistest::EnvoisFixture
{
protected:
    void SetUp() override
    {
        envoistest::EnvoisFixture::SetUp();
        ASSERT_TRUE(m_cles.isValid());
        // The key file lies in a folder of this test, so that what the tests encrypt and what the
        // writers decrypt use the same key, apart from a key of the machine.
        Secrets::SetSchoolKeyFile(m_cles.filePath(QStringLiteral("quio-ecole.key")));
    }
    void TearDown() override
    {
        // The path is cleared because the folder it points into is deleted with the fixture, while
        // the setting in Secrets would outlast it.
        Secrets::SetSchoolKeyFile(QString());
        envoistest::EnvoisFixture::TearDown();
    }
    TProgressionWeb Suivi()
    {
        // The old reports are dropped when the handler is made and not when it is first called, so
        // a writer that reported nothing would leave an empty list. The handler holds this fixture
        // and must not be used after it.
        m_rapports.clear();
        return [this](const QString &detail, int position, int maximum) {
            m_rapports.push_back({detail, position, maximum});
        };
    }
    void Valide(const char *xsd, const QByteArray &fichier)
    {
        const auto [code, dit] = envoistest::Xmllint(xsd, fichier);
        EXPECT_EQ(code, 0) << xsd << ": " << dit.toStdString();
    }
    // Finds the pupil at a rank, counted from 0, among those still present. The counter stands
    // last in the condition, so an unknown or departed pupil does not move it: with the first id
    // departed, rank 0 gives the second. Too high a rank gives 0.
    int ElevePresent(int rang) const
    {
        int n = 0;
        for (int id : m_ecoleFixture.studentIds)
            if (TEleve *e = m_ecole->GetEleveById(id); e && !e->FlgSortie && n++ == rang)
                return id;
        return 0;
    }

    // The key has a folder apart from the one that receives the files written.
    QTemporaryDir m_cles;
    QTemporaryDir m_dossier;
    std::vector<FwRapport> m_rapports;
};

TEST_F(FichiersWeb, TeacherWithoutLoginGetsOneStoredAndThatCodeIsSent)
{
    const int prof = m_ecoleFixture.teacherIds.at(0);
    // A login made of blanks must count as none. The name and the password each hold a character
    // that XML has to escape.
    ExecSql(QStringLiteral("UPDATE PROFESSEUR SET NOM = 'Lenoir & Fils', PRENOM = 'Anne', CODE_LOGIN = '  ', "
                           "MOT_PASSE = '%1', CODE_TITRE = 2 WHERE PROFESSEUR_ID = %2")
                .arg(Secrets::Encrypt(QStringLiteral("Craie<Tableau")))
                .arg(prof));
    // The school is opened after the SQL, so that the writer works on the changed rows.
    OuvreEcole();
    int n = 0;
    const QByteArray f = FwFichier(
        m_dossier, "professeurs",
        [&](TFichierPlateforme &x) { return EcritProfesseursWeb(x, *m_ecole, Suivi()); }, &n);
    Valide("web_professeurs.xsd", f);

    // The new login cannot be known in advance, so it is read from the database and put into the
    // expected record. That proves both halves at once: it was stored, and the stored one is the
    // one sent.
    const QString stocke =
        FirstValue(QStringLiteral("SELECT CODE_LOGIN FROM PROFESSEUR WHERE PROFESSEUR_ID = %1").arg(prof))
            .toString();
    ASSERT_FALSE(stocke.trimmed().isEmpty());
    // The password was stored encrypted and is expected decrypted, then escaped.
    EXPECT_EQ(
        FwTexte(
            envoistest::Enregistrement(f, "<idprofesseur>" + QByteArray::number(prof) + "</idprofesseur>")),
        FwTexte(
            "<data>\r\n<idprofesseur>" + QByteArray::number(prof) +
            "</idprofesseur>\r\n<nom>Lenoir &amp; Fils</nom>\r\n<prenom>Anne</prenom>\r\n<login>" +
            TexteFichierPlateforme(stocke) +
            "</login>\r\n<password>Craie&lt;Tableau</password>\r\n<civilite>2</civilite>\r\n</data>\r\n"));
    // The obsolete teacher is left out, and counted out of the maximum.
    EXPECT_TRUE(envoistest::Enregistrement(f, "<idprofesseur>" +
                                                  QByteArray::number(m_ecoleFixture.obsoleteTeacherId) +
                                                  "</idprofesseur>")
                    .isEmpty());
    // This list is loaded apart from the school's and still holds the obsolete teacher, hence the
    // count less one.
    TProfesseurs tous;
    EXPECT_EQ(n, tous.Count() - 1);
    EXPECT_EQ(envoistest::Enregistrements(f).size(), n);
    TProfesseur *premier = nullptr;
    // The first report must name the first teacher actually written, so obsolete ones at the head
    // of the list are stepped over. The loop stops as soon as one is found.
    for (int i = 0; i < m_ecole->GetProfesseurs()->Count() && !premier; ++i)
        if (!m_ecole->GetProfesseurs()->GetItem(i)->OBSOLETE)
            premier = m_ecole->GetProfesseurs()->GetItem(i);
    ASSERT_TRUE(premier);
    FwVerifieProgression(m_rapports, n, n,
                         QString(premier->NOM + QLatin1Char(' ') + premier->PRENOM).trimmed());
}

TEST_F(FichiersWeb, SubjectsEscapedWithTheirProgressUpToCountMinusOne)
{
    const int matiere = m_ecoleFixture.subjectIds.at(0);
    ExecSql(QStringLiteral("UPDATE MATIERES SET LIBELLE_OFFICIEL = 'Sciences & vie' WHERE MATIEREID = %1")
                .arg(matiere));
    OuvreEcole();
    int n = 0;
    const QByteArray f = FwFichier(
        m_dossier, "matieres", [&](TFichierPlateforme &x) { return EcritMatieresWeb(x, *m_ecole, Suivi()); },
        &n);
    Valide("web_matieres.xsd", f);
    EXPECT_EQ(n, m_ecole->GetMatieres()->Count());
    EXPECT_EQ(envoistest::Enregistrement(f, "<idmatiere>" + QByteArray::number(matiere) + "</idmatiere>"),
              QByteArray("<data>\r\n<idmatiere>" + QByteArray::number(matiere) +
                         "</idmatiere>\r\n<libelle>Sciences &amp; vie</libelle>\r\n</data>\r\n"));
    // There is one report per subject, but the maximum is the last index: with 10 subjects the
    // test expects 11 reports and a maximum of 9.
    FwVerifieProgression(m_rapports, n, n - 1, m_ecole->GetMatieres()->GetItem(0)->LIBELLE_OFFICIEL);
}

TEST_F(FichiersWeb, PupilsInBothFormsWithoutCoTitularAndWithoutTheLeftOnes)
{
    // The ranks are resolved before the updates; the ids stay good after the school is opened
    // again, which pointers to pupils would not.
    const int eleve = ElevePresent(0), garcon = ElevePresent(1);
    const int titulairePropre = m_ecoleFixture.teacherIds.at(1);
    // The file gives the surname in capitals, keeps the first name as typed and turns the sex into
    // a number: F becomes 2, and M, set on the next pupil, becomes 1.
    ExecSql(QStringLiteral(
                "UPDATE ELEVES SET NOM = 'Martin', PRENOM = 'Élise', SEXE_TYPE = 'F' WHERE ELEVE_ID = %1")
                .arg(eleve));
    ExecSql(QStringLiteral("UPDATE ELEVES SET SEXE_TYPE = 'M' WHERE ELEVE_ID = %1").arg(garcon));
    // A titular of the pupil's own: then no co-titular.
    ExecSql(QStringLiteral("UPDATE ETUDES SET TITULAIRE_ID = %1 WHERE ELEVE_ID = %2")
                .arg(titulairePropre)
                .arg(eleve));
    ExecSql(QStringLiteral(
                "UPDATE INFO_ELEVE SET CODE_LOGIN = 'emartin', MAIL_PASSWORD = '%1', FLG_STATUT_LMV = 1 "
                "WHERE ELEVE_ID = %2")
                .arg(Secrets::Encrypt(QStringLiteral("Mot&Passe")))
                .arg(eleve));
    // The list must be checked before its first element is taken.
    ASSERT_FALSE(m_ecoleFixture.leftIds.isEmpty());
    const int parti = m_ecoleFixture.leftIds.first();
    OuvreEcole();
    const TEleve *e = m_ecole->GetEleveById(eleve);
    ASSERT_TRUE(e && e->Classe);
    int total = 0, presents = 0;
    QString premier;
    // The total grows in the loop header, so a pupil who left is counted there but not among those
    // present. The first present pupil met in this order is the one the first progress report must
    // name.
    for (int c = 0; c < m_ecole->NbClasses(); ++c)
        for (int i = 0; i < m_ecole->GetClasse(c)->NbEleves(); ++i, ++total)
            if (const TEleve *x = m_ecole->GetClasse(c)->GetEleve(i); !x->FlgSortie) {
                ++presents;
                if (premier.isEmpty())
                    premier = x->GetNomPrenom();
            }

    // Both forms begin with the same elements; what differs comes after the class.
    const QByteArray debut =
        "<data>\r\n<ideleve>" + QByteArray::number(eleve) +
        "</ideleve>\r\n<nom>MARTIN</nom>\r\n<prenom>\xC9lise</prenom>\r\n<sexe>2</sexe>\r\n<classe>" +
        e->Classe->GetLibelle().toLatin1() + "</classe>\r\n";
    const QByteArray titulaires = "<idtitulaire>" + QByteArray::number(titulairePropre) +
                                  "</idtitulaire>\r\n<idcotitulaire></idcotitulaire>\r\n";
    // The complete form has an empty idlogin before the picture, then the class and grid codes,
    // the level, the login, the password and the status. The older form stops after the titulars.
    // Each has a schema of its own, and the order of the elements is part of what is compared.
    const struct
    {
        TFormeElevesWeb forme;
        const char *xsd;
        QByteArray attendu;
    } cas[] = {
        {TFormeElevesWeb::Complete, "web_eleves.xsd",
         debut + "<idlogin></idlogin>\r\n<picture></picture>\r\n<bulletin></bulletin>\r\n" + titulaires +
             "<code_classe>" + e->CLASSE_CODE.toLatin1() + "</code_classe>\r\n<code_grille>" +
             e->GRILLE_CODE.toLatin1() + "</code_grille>\r\n<niveau>" +
             QByteArray::number(e->Classe->Niveau) +
             "</niveau>\r\n<login>emartin</login>\r\n<password>Mot&amp;Passe</password>\r\n<statut>1</"
             "statut>\r\n"
             "</data>\r\n"},
        {TFormeElevesWeb::Ancienne, "web_eleves_ancien.xsd",
         debut + "<picture></picture>\r\n<bulletin></bulletin>\r\n" + titulaires + "</data>\r\n"},
    };
    for (const auto &c : cas) {
        int n = 0;
        const QByteArray f = FwFichier(
            m_dossier, "eleves",
            [&](TFichierPlateforme &x) { return EcritElevesWeb(x, *m_ecole, c.forme, Suivi()); }, &n);
        Valide(c.xsd, f);
        EXPECT_EQ(n, presents) << c.xsd;
        EXPECT_EQ(envoistest::Enregistrement(f, "<ideleve>" + QByteArray::number(eleve) + "</ideleve>"),
                  c.attendu)
            << c.xsd;
        EXPECT_TRUE(
            envoistest::Enregistrement(f, "<ideleve>" + QByteArray::number(parti) + "</ideleve>").isEmpty());
        EXPECT_TRUE(envoistest::Enregistrement(f, "<ideleve>" + QByteArray::number(garcon) + "</ideleve>")
                        .contains("<sexe>1</sexe>"));
        // The maximum includes the pupils who left, although they make no report. With 40 pupils
        // of whom 2 left there would be 38 reports and the closing one, which jumps to 40.
        FwVerifieProgression(m_rapports, n, total, premier);
    }
}

TEST_F(FichiersWeb, PhotoRecordCarriesTheJpegInLinesOf76AndAnEmptyPictureWithout)
{
    const int avec = ElevePresent(0), sans = ElevePresent(1);
    // The photo is bound as bytes, since binary data cannot be spelled out in the text of the
    // statement.
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, FLG_SYNCHRONISE, DATE_MODIF) "
                               "VALUES (:i, :p, 1, :d)"));
    q.ParamByName(QStringLiteral("i")).SetAsInteger(avec);
    q.ParamByName(QStringLiteral("p")).SetAsBytes(FwJpeg(120, 80));
    q.ParamByName(QStringLiteral("d")).SetAsDateTime(TDateTime::EncodeDateTime(2024, 10, 1, 10, 0, 0));
    q.ExecSQL();

    // EcritPhotoWeb handles one pupil, so the function returns the count 1 itself. The action is
    // update: the file carries a single pupil and is not the full table.
    const QByteArray f = FwFichier(
        m_dossier, "eleves",
        [&](TFichierPlateforme &x) {
            EcritPhotoWeb(x, *m_ecole->GetEleveById(avec));
            return 1;
        },
        nullptr, "update");
    Valide("photos.xsd", f);
    EXPECT_TRUE(f.contains("<table_action>update</table_action>\r\n<table_name>eleves</table_name>\r\n"));
    const QByteArray debut =
        "<data>\r\n<ideleve>" + QByteArray::number(avec) + "</ideleve>\r\n<picture>data:image/jpeg;base64,";
    const QByteArray fin = "\r\n</picture>\r\n</data>\r\n</database>\r\n";
    const qsizetype d = f.indexOf(debut);
    ASSERT_GE(d, 0);
    ASSERT_TRUE(f.endsWith(fin));
    // What lies between the known beginning and the known end is the base64 text. Its length is
    // that of the file less the closing bytes, the offset of the record and the opening bytes.
    const QByteArray base64 = f.mid(d + debut.size(), f.size() - fin.size() - d - debut.size());
    const QList<QByteArray> lignes = base64.split('\n');
    ASSERT_GT(lignes.size(), 2);
    for (int i = 0; i < lignes.size(); ++i) {
        // Splitting on the line feed leaves a carriage return at the end of all the lines but the
        // last, whose line end is already part of the closing bytes. It is taken off before
        // measuring.
        const QByteArray l = i + 1 < lignes.size() ? lignes[i].chopped(1) : lignes[i];
        if (i + 1 < lignes.size())
            EXPECT_EQ(l.size(), 76) << i;
        else
            EXPECT_LE(l.size(), 76);
    }
    QImage relue;
    // The line ends are removed before decoding, so that what is decoded is the plain base64 of
    // the picture.
    ASSERT_TRUE(relue.loadFromData(QByteArray::fromBase64(QByteArray(base64).replace("\r\n", "")), "JPEG"));
    EXPECT_EQ(relue.size(), QSize(120, 80));

    // A pupil without a photo still gets a record, with an empty picture and without the
    // data:image prefix.
    const QByteArray vide = FwFichier(
        m_dossier, "eleves",
        [&](TFichierPlateforme &x) {
            EcritPhotoWeb(x, *m_ecole->GetEleveById(sans));
            return 1;
        },
        nullptr, "update");
    EXPECT_EQ(envoistest::Enregistrements(vide),
              QList<QByteArray>{"<data>\r\n<ideleve>" + QByteArray::number(sans) +
                                "</ideleve>\r\n<picture></picture>\r\n</data>\r\n"});
}

TEST_F(FichiersWeb, ModelPeriodOfTypeZeroGoesAsOneAndClassCardsCarryTheirMaxima)
{
    // The first period has type 0, which the file must give as 1; the second has type 2 and keeps
    // it. Its maxima of 12.5 and 7.5 are there to meet the decimal comma in the class file.
    const QList<BulletinsBuilder::PeriodeModele> periodes = {
        {1, QStringLiteral("Noël & bilan"), QDate(2024, 9, 1), QDate(2024, 12, 20), 20, 0, true, 1, 10},
        {2, QStringLiteral("Juin"), QDate(2025, 1, 6), QDate(2025, 6, 30), 12.5, 2, false, 1, 7.5}};
    BulletinsBuilder::InsereModele({401, QStringLiteral("Bulletin 401"), 11, periodes, {}, false, false, {}});
    // Model 402 has the same periods and must not appear in the file, although it still counts in
    // the maximum of the progress.
    BulletinsBuilder::InsereModele({402, QStringLiteral("Ancien modèle"), 0, periodes, {}, true, false, {}});
    ExecSql(QStringLiteral(
        "UPDATE BULLETIN_MODELE_PERIODE SET FLG_PARENT = 1 WHERE MODELEID = 401 AND PERIODENUM = 1"));

    // The list is built after the inserts and the update, so it holds them.
    TModelesBulletins modeles;
    int n = 0;
    const QByteArray f = FwFichier(
        m_dossier, "modele_bulletin",
        [&](TFichierPlateforme &x) { return EcritModelesBulletinsWeb(x, modeles, Suivi()); }, &n);
    Valide("web_modele_bulletin.xsd", f);
    EXPECT_TRUE(envoistest::Enregistrement(f, "<id_modele_bulletin>402</id_modele_bulletin>").isEmpty());
    const QList<QByteArray> tous = envoistest::Enregistrements(f);
    EXPECT_EQ(tous.size(), n);
    QList<QByteArray> miens;
    for (const QByteArray &e : tous)
        if (e.startsWith("<data>\r\n<id_modele_bulletin>401<"))
            miens << e;
    ASSERT_EQ(miens.size(), 2);
    EXPECT_EQ(
        miens[0],
        QByteArray("<data>\r\n<id_modele_bulletin>401</id_modele_bulletin>\r\n<type_bulletin>11"
                   "</type_bulletin>\r\n<num_periode>1</num_periode>\r\n<type_periode>1</type_periode>\r\n"
                   "<libelle_periode>No\xEBl &amp; bilan</libelle_periode>\r\n<acronyme_periode>No\xEBl "
                   "&amp; bilan</acronyme_periode>\r\n<type_cote_compo>1</type_cote_compo>\r\n"
                   "<statut>0</statut>\r\n<statut_parent>1</statut_parent>\r\n</data>\r\n"));
    EXPECT_TRUE(miens[1].contains("<type_periode>2</type_periode>"));
    EXPECT_TRUE(miens[1].contains("<statut>1</statut>\r\n<statut_parent>0</statut_parent>"));
    ASSERT_FALSE(m_rapports.empty());
    // There is one report per period written, while the position counts models. Both periods of
    // model 401 therefore report the same label, which is why it is looked for twice.
    EXPECT_EQ(int(m_rapports.size()), n + 1);
    EXPECT_EQ(m_rapports.back().Position, modeles.Count());
    EXPECT_EQ(m_rapports.back().Maximum, modeles.Count());
    EXPECT_EQ(std::count_if(m_rapports.begin(), m_rapports.end(),
                            [](const FwRapport &r) { return r.Detail == QStringLiteral("Bulletin 401"); }),
              2);

    // The class report card of a grid made from that model.
    const TEleve *eleve = m_ecole->GetEleveById(ElevePresent(0));
    ASSERT_TRUE(eleve);
    // The codes are copied, because the school is opened again below and no object obtained before
    // that is used after it.
    const QString classe = eleve->CLASSE_CODE, grille = eleve->GRILLE_CODE;
    TClassesBulletins *definitions = m_ecole->GetClassesBulletins();
    // The class file comes from the definitions stored for a class and grid, not from the models.
    // They have to be made from model 401 and saved before the school is opened again.
    definitions->CreeDepuisModele(classe, grille, m_ecole->GetModelesBulletins()->FindById(401));
    ASSERT_TRUE(definitions->Save());
    OuvreEcole();
    const QByteArray c = FwFichier(
        m_dossier, "bulletin_classe",
        [&](TFichierPlateforme &x) { return EcritBulletinsClassesWeb(x, *m_ecole, Suivi()); }, &n);
    Valide("web_bulletin_classe.xsd", c);
    // One record per period of the only definition: its maxima of 20 and 10, then 12,5 and 7,5.
    ASSERT_EQ(n, 2);
    const QList<QByteArray> lignes = envoistest::Enregistrements(c);
    ASSERT_EQ(lignes.size(), 2);
    const QByteArray codes = "<code_classe>" + classe.toLatin1() + "</code_classe>\r\n<code_grille>" +
                             grille.toLatin1() + "</code_grille>\r\n";
    EXPECT_TRUE(lignes[0].contains(QByteArray("<id_modele_bulletin>401</id_modele_bulletin>\r\n" + codes +
                                              "<num_periode>1</num_periode>\r\n<max_cote>20</max_cote>\r\n"
                                              "<max_cote_compo>10</max_cote_compo>\r\n</data>")))
        << lignes[0].constData();
    EXPECT_TRUE(lignes[1].contains("<num_periode>2</num_periode>\r\n<max_cote>12,5</max_cote>\r\n"
                                   "<max_cote_compo>7,5</max_cote_compo>\r\n</data>"))
        << lignes[1].constData();
    // As for the subjects, the progress ends at the last index, here of the grids.
    const int grilles = m_ecole->Grilles->Count();
    EXPECT_EQ(m_rapports.back().Position, grilles - 1);
    EXPECT_EQ(m_rapports.back().Maximum, grilles - 1);
    EXPECT_EQ(m_rapports.front().Detail, classe + QLatin1Char(' ') + grille);
}

TEST_F(FichiersWeb, AttributionsOfASubSubjectAndTheOlderDialogsCounter)
{
    TEleve *eleve = m_ecole->GetEleveById(ElevePresent(0));
    ASSERT_TRUE(eleve && !eleve->GRILLE_CODE.trimmed().isEmpty());
    const int eleveId = eleve->ELEVE_ID;
    const int parent = m_ecoleFixture.subjectIds.at(0), sous = m_ecoleFixture.subjectIds.at(1);
    const int prof = m_ecoleFixture.teacherIds.at(0);
    // Row 5001 gives the main subject to the teacher in the pupil's class and grid. Row 5002 names
    // 5001 as its root, which makes its subject a sub-subject of the first.
    ExecSql(QStringLiteral(
                "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, PROFID, CODEETUDE, CODEGRILLE, "
                "ANNEESCOLAIRE) VALUES (5001, %1, %2, '%3', '%4', 2024)")
                .arg(parent)
                .arg(prof)
                .arg(eleve->CLASSE_CODE, eleve->GRILLE_CODE));
    ExecSql(QStringLiteral(
                "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, PROFID, CODEETUDE, CODEGRILLE, "
                "ANNEESCOLAIRE, ROOT_MATIERECLASSE) VALUES (5002, %1, %2, '%3', '%4', 2024, 5001)")
                .arg(sous)
                .arg(prof)
                .arg(eleve->CLASSE_CODE, eleve->GRILLE_CODE));
    OuvreEcole();
    QList<QPair<QString, TProfesseur *>> effectifs;
    // These are the teachers the writer goes through, so their number gives both the progress
    // maximum and the limit that the counter is compared with.
    TProfesseursEffectifs(m_ecole.get(), m_ecole->GetMatieres()).GetListeProfesseurs(effectifs);
    const int enseignants = int(effectifs.size());
    ASSERT_GE(enseignants, 1);

    const QByteArray debut = "<data>\r\n<idprofesseur>" + QByteArray::number(prof) +
                             "</idprofesseur>\r\n<ideleve>" + QByteArray::number(eleveId) +
                             "</ideleve>\r\n<idmatiere>" + QByteArray::number(parent) + "</idmatiere>\r\n";
    // The sub-subject's record keeps the id of the main subject in idmatiere and gives its own in
    // idsousmatiere. The main subject comes first, with that last element empty.
    const QList<QByteArray> attendus = {debut + "<idsousmatiere></idsousmatiere>\r\n</data>\r\n",
                                        debut + "<idsousmatiere>" + QByteArray::number(sous) +
                                            "</idsousmatiere>\r\n</data>\r\n"};
    // Holds the number of records of the first full run, which the other writing cases must reach
    // too; -1 means no run yet.
    int tous = -1;
    const struct
    {
        // The counter decides between the whole file and nothing. With 5 teachers, -1, 0 and 4
        // write all of it, while 5 and 6 write no record; there is no partial file in between.
        int compteur;
        bool ecrit;
    } cas[] = {
        {-1, true}, {0, true}, {enseignants - 1, true}, {enseignants, false}, {enseignants + 1, false}};
    for (const auto &c : cas) {
        int n = 0;
        const QByteArray f = FwFichier(
            m_dossier, "attribution",
            [&](TFichierPlateforme &x) { return EcritAttributionsWeb(x, *m_ecole, Suivi(), c.compteur); },
            &n);
        Valide("web_attribution.xsd", f);
        EXPECT_EQ(envoistest::Enregistrements(f).size(), n) << c.compteur;
        if (!c.ecrit) {
            EXPECT_EQ(n, 0) << c.compteur;
            EXPECT_FALSE(f.contains("<data>"));
            // A run that writes nothing still sends the closing report, so a progress bar gets to
            // its end.
            ASSERT_EQ(m_rapports.size(), 1u);
        } else {
            if (tous < 0)
                tous = n;
            EXPECT_EQ(n, tous) << c.compteur;
            QList<QByteArray> miens;
            for (const QByteArray &e : envoistest::Enregistrements(f))
                if (e.contains(QByteArray("<ideleve>" + QByteArray::number(eleveId) + "</ideleve>")) &&
                    e.contains(QByteArray("<idprofesseur>" + QByteArray::number(prof) + "</idprofesseur>")))
                    miens << e;
            EXPECT_EQ(miens, attendus) << c.compteur;
            EXPECT_EQ(int(m_rapports.size()), enseignants + 1);
        }
        EXPECT_EQ(m_rapports.back().Position, enseignants);
        EXPECT_EQ(m_rapports.back().Maximum, enseignants);
    }
}

// ---------------------------------------------------------------- grade lines

constexpr int kFwAnnee = 2024;
// Two families of ids that are easily mixed up. The lines of a report card point to the class
// subject, 5301 to 5303, while idmatiere in the file is the subject itself, 9301 to 9303. A swap
// therefore shows at once.
constexpr int kFwMaths = 9301, kFwFrancais = 9302, kFwGym = 9303;
constexpr int kFwMathsClasse = 5301, kFwFrancaisClasse = 5302, kFwGymClasse = 5303;

// Base of the grade line tests: one pupil with one report card of three subjects over three
// periods, made from a model that the test picks with Carte. Date then moves single lines into the
// bounds, and Ecrit returns the file of the writer.
class FichiersWebPoints : public notesplateforme::NotesFixture
{
protected:
    void SetUp() override
    {
        NotesFixture::SetUp();
        m_ecoleFixture = BuildSchoolFixture({.students = 40, .year = kFwAnnee});
        // The class subjects, the report card and the dates all hang on this pupil, whose class
        // and grid are kept as plain texts and so outlast a reload of the school.
        const BulletinsBuilder::EleveGrille premier = BulletinsBuilder::PremierEleveGeneral(kFwAnnee);
        m_eleveId = premier.eleveId;
        m_classe = premier.classe;
        m_grille = premier.grille;
        BulletinsBuilder::InsereMatiere({kFwMaths, QStringLiteral("Mathématiques"), 0, 0, {}, {}});
        BulletinsBuilder::InsereMatiere({kFwFrancais, QStringLiteral("Français"), 0, 0, {}, {}});
        BulletinsBuilder::InsereMatiere({kFwGym, QStringLiteral("Éducation physique"), 6, 0, {}, {}});
        // Class subjects of kind 1 (graded by appreciation), but not the one
        // whose subject is of kind 6.
        BulletinsBuilder::InsereMatieresClasse(m_classe, m_grille, kFwAnnee,
                                               {{kFwMathsClasse, kFwMaths, 1, 0, 0, 0, false},
                                                {kFwFrancaisClasse, kFwFrancais, 2, 1, 0, 0, false},
                                                {kFwGymClasse, kFwGym, 3, 1, 0, 0, false}});
        // The id of a model is 420 plus its calculation type: 420 for type 0, 431 for type 11 and
        // 432 for type 12.
        for (const int type : {0, 11, 12})
            BulletinsBuilder::InsereModele({420 + type,
                                            QStringLiteral("Modèle %1").arg(type),
                                            type,
                                            BulletinsBuilder::TroisPeriodes(kFwAnnee),
                                            {},
                                            false,
                                            false,
                                            {}});
        Carte(420);
    }
    void TearDown() override
    {
        // Both pointers lead into the school, so they are cleared before it goes, and the school
        // goes before the base class takes its own things down.
        m_carte = nullptr;
        m_eleve = nullptr;
        m_ecole.reset();
        NotesFixture::TearDown();
    }
    // Starts again from a card made with another model. What was read from m_eleve or m_carte
    // before this call is no longer usable afterwards, as the school itself is replaced.
    void Carte(int modele)
    {
        // The tables are emptied from the detail up: the lines first, then the periods, the cards
        // and the class definitions.
        for (const char *table : {"BULLETIN_ELEVE_MATIERE", "BULLETIN_ELEVE_PERIODE", "BULLETIN_ELEVE",
                                  "BULLETIN_CLASSE_PERIODE", "BULLETIN_CLASSE"})
            Sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        m_carte = nullptr;
        m_eleve = nullptr;
        m_ecole.reset();
        // A new school is built because the old one still has the deleted definitions and cards in
        // memory.
        m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), kFwAnnee, QString(), false, TDateTime(),
                                           std::nullopt, false);
        m_eleve = m_ecole->GetEleveById(m_eleveId);
        TClassesBulletins *definitions = m_ecole->GetClassesBulletins();
        // The definition for the class and grid must be saved before the pupil's card is made from
        // it.
        definitions->CreeDepuisModele(m_classe, m_grille, m_ecole->GetModelesBulletins()->FindById(modele));
        ASSERT_TRUE(definitions->Save());
        m_carte = m_eleve->CreeBulletin();
        ASSERT_NE(m_carte, nullptr);
        // All the lines get the same marks, each of its own kind: 14 for the grade, B for the
        // third, 7 for behaviour. The file then shows which column a value came from. The date
        // lies before the bounds used in the tests, so a line goes out only once Date has moved
        // it.
        Sql(QStringLiteral(
                "UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '14', COTE_3 = 'B', COTE_COMPORTEMENT = '7', "
                "REMARQUE1 = 'A & B', DATE_MODIF = :d"),
            {{QStringLiteral("d"), Dt("2024-08-01 00:00:00")}});
        Relit();
    }
    void Date(int periode, int matiereClasse, const char *quand)
    {
        // One line is named by its card, period and class subject. The statement goes around the
        // loaded card, which has to be read again to show the new date.
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET DATE_MODIF = :d WHERE BULLETINID = :b AND "
                           "PERIODE_NUM = :p AND MATIEREID = :m"),
            {{QStringLiteral("d"), Dt(quand)},
             {QStringLiteral("b"), m_carte->Id},
             {QStringLiteral("p"), periode},
             {QStringLiteral("m"), matiereClasse}});
        Relit();
    }
    void Relit()
    {
        // The loaded cards are released first, since GetBulletin would otherwise have no reason to
        // go back to the database. m_carte is replaced, and an older copy of the pointer must not
        // be kept.
        m_eleve->ReleaseBulletins();
        m_carte = m_eleve->GetBulletin();
    }
    QByteArray Ecrit(const std::function<int(TFichierPlateforme &)> &ecrit, int &n)
    {
        return FwFichier(m_dossier, "points", ecrit, &n);
    }
    static TDateTime Td(const char *texte) { return TDateTime::FromDateTime(Dt(texte)); }
    // The record of that subject and period, as "element=value" lines.
    static QStringList Enregistrement(const QByteArray &contenu, int matiere, int periode)
    {
        // The whole "name=value" texts are compared, so subject 930 would not match 9301. An empty
        // list means that no record has this subject and period, and it then fails the comparison
        // in the caller.
        for (int i = 0; i < notesplateforme::NotesNombreDonnees(contenu); ++i) {
            const QStringList e = notesplateforme::NotesEnregistrement(contenu, i);
            if (e.contains(QStringLiteral("idmatiere=%1").arg(matiere)) &&
                e.contains(QStringLiteral("periode=%1").arg(periode)))
                return e;
        }
        return {};
    }

    SchoolFixtureResult m_ecoleFixture;
    // Owns the pupil and the report card that the two plain pointers below lead to.
    std::unique_ptr<TEcole> m_ecole;
    TEleve *m_eleve = nullptr;
    TBulletinEleve *m_carte = nullptr;
    int m_eleveId = 0;
    QString m_classe, m_grille;
    QTemporaryDir m_dossier;
};

TEST_F(FichiersWebPoints, ElementsFollowTheCalculationTypeInBothForms)
{
    const QString zero = QStringLiteral("type_cote=0"), vingt = QStringLiteral("max_cote=20");
    // A subject graded by appreciation goes with type_cote 1 and TB as its maximum, and its
    // behaviour elements are present but empty.
    const QStringList appreciation = {QStringLiteral("type_cote=1"), QStringLiteral("max_cote=TB"),
                                      QStringLiteral("comportement="), QStringLiteral("type_comportement="),
                                      QStringLiteral("max_cote_comportement=")};
    // Types 11 and 12 send the third grade, B, as behaviour, with 20 as its maximum.
    const QStringList troisieme = {zero, vingt, QStringLiteral("comportement=B"),
                                   QStringLiteral("type_comportement=0"),
                                   QStringLiteral("max_cote_comportement=20")};
    // Type 0 sends the behaviour grade, 7, and places max_cote after it, where the other types
    // have it before. The exchange form adds a behaviour maximum of 10 at the end; the older form
    // does not.
    const QStringList autre = {zero, QStringLiteral("comportement=7"), QStringLiteral("type_comportement=0"),
                               vingt};
    // French has kind 1, but it is sent by appreciation for model 432 and not for 431. Gymnastics
    // has kind 1 as well and stays an ordinary grade in 432, because its subject is of kind 6.
    const struct
    {
        int modele;
        int matiereClasse, matiere;
        QStringList echange; // between cote and remarques
        QStringList ancien;
    } cas[] = {
        {432, kFwFrancaisClasse, kFwFrancais, appreciation, appreciation},
        {432, kFwGymClasse, kFwGym, troisieme, troisieme},
        {432, kFwMathsClasse, kFwMaths, troisieme, troisieme},
        {431, kFwFrancaisClasse, kFwFrancais, troisieme, troisieme},
        {420, kFwMathsClasse, kFwMaths, autre + QStringList{QStringLiteral("max_cote_comportement=10")},
         autre},
    };
    for (const auto &c : cas) {
        // The order matters: Carte gives all the lines their early date again, then Date brings a
        // single one forward. With both bounds on that same second, exactly one record comes out.
        Carte(c.modele);
        Date(1, c.matiereClasse, "2024-11-10 10:00:00");
        const QStringList tete = {QStringLiteral("ideleve=%1").arg(m_eleveId),
                                  QStringLiteral("idmatiere=%1").arg(c.matiere), QStringLiteral("periode=1"),
                                  QStringLiteral("cote=14")};
        int n = 0;
        const QByteArray echange = Ecrit(
            [&](TFichierPlateforme &f) {
                return EcritPointsModifiesWeb(f, *m_eleve->Classe, {m_eleveId}, Td("2024-11-10 10:00:00"),
                                              Td("2024-11-10 10:00:00"));
            },
            n);
        ASSERT_EQ(n, 1) << c.modele << " " << c.matiere;
        EXPECT_EQ(notesplateforme::NotesTexte(notesplateforme::NotesEnregistrement(echange, 0)),
                  notesplateforme::NotesTexte(QStringList{QStringLiteral("id=0")} + tete + c.echange +
                                              QStringList{QStringLiteral("remarques=A &amp; B"),
                                                          QStringLiteral("date_cote=2024-11-10 10:00:00")}))
            << c.modele << " " << c.matiere;
        const auto [code, dit] = notesplateforme::NotesXmllint(QStringLiteral("web_points.xsd"), echange);
        EXPECT_EQ(code, 0) << dit.toStdString();

        const QByteArray ancien = Ecrit(
            [&](TFichierPlateforme &f) {
                // The older form takes the class and one moment instead of bounds. That moment is
                // written as date_cote in all the records, whatever the date of the line.
                return EcritPointsClasseAncienWeb(f, *m_eleve->Classe, Td("2025-01-02 03:04:05"));
            },
            n);
        // Every line of the three periods, whatever its date.
        EXPECT_EQ(n, 9) << c.modele;
        // The id stays at 0 throughout in this form, where the exchange form numbers its records.
        EXPECT_EQ(ancien.count("<id>0</id>"), 9);
        EXPECT_EQ(ancien.count("<date_cote>2025-01-02 03:04:05</date_cote>"), 9);
        EXPECT_EQ(notesplateforme::NotesTexte(Enregistrement(ancien, c.matiere, 1)),
                  notesplateforme::NotesTexte(QStringList{QStringLiteral("id=0")} + tete + c.ancien +
                                              QStringList{QStringLiteral("remarques=A &amp; B"),
                                                          QStringLiteral("date_cote=2025-01-02 03:04:05")}))
            << c.modele << " " << c.matiere;
        const auto [codeAncien, ditAncien] =
            notesplateforme::NotesXmllint(QStringLiteral("web_points_ancien.xsd"), ancien);
        EXPECT_EQ(codeAncien, 0) << ditAncien.toStdString();
    }
}

TEST_F(FichiersWebPoints, ChangedLinesBetweenBothBoundsIncludedWithARunningId)
{
    // The four lines stand around the bounds of 10:00:00 and 10:05:00: one second before, on the
    // first, on the second and one second after. Only the two on a bound are sent, so neither
    // bound may be compared strictly.
    Date(1, kFwMathsClasse, "2024-11-10 09:59:59");
    Date(2, kFwFrancaisClasse, "2024-11-10 10:00:00");
    Date(3, kFwGymClasse, "2024-11-10 10:05:00");
    Date(3, kFwMathsClasse, "2024-11-10 10:05:01");
    int n = 0;
    const QByteArray f = Ecrit(
        [&](TFichierPlateforme &x) {
            return EcritPointsModifiesWeb(x, *m_eleve->Classe, {m_eleveId}, Td("2024-11-10 10:00:00"),
                                          Td("2024-11-10 10:05:00"));
        },
        n);
    ASSERT_EQ(n, 2);
    // The ids run from 0 in the order written, here period 2 before period 3.
    EXPECT_EQ(notesplateforme::NotesElement(f, 0, "id"), QStringLiteral("0"));
    EXPECT_EQ(notesplateforme::NotesElement(f, 0, "idmatiere"), QString::number(kFwFrancais));
    EXPECT_EQ(notesplateforme::NotesElement(f, 0, "date_cote"), QStringLiteral("2024-11-10 10:00:00"));
    EXPECT_EQ(notesplateforme::NotesElement(f, 1, "id"), QStringLiteral("1"));
    EXPECT_EQ(notesplateforme::NotesElement(f, 1, "idmatiere"), QString::number(kFwGym));
    EXPECT_EQ(notesplateforme::NotesElement(f, 1, "date_cote"), QStringLiteral("2024-11-10 10:05:00"));

    // A pupil not listed sends nothing.
    EXPECT_EQ(notesplateforme::NotesNombreDonnees(Ecrit(
                  [&](TFichierPlateforme &x) {
                      // The bounds span all the dates set above, so the empty list of pupils is
                      // the one thing that can hold the lines back.
                      return EcritPointsModifiesWeb(x, *m_eleve->Classe, {}, Td("2024-01-01 00:00:00"),
                                                    Td("2025-12-31 00:00:00"));
                  },
                  n)),
              0);
    EXPECT_EQ(n, 0);
}

TEST_F(FichiersWebPoints, AMissingCardIsMadeForAPresentPupilAndOnlyTheKeptPupilsCardsStayLoaded)
{
    // Two more pupils of the card's class and grid, the second one left.
    QList<int> autres;
    // Ids are collected and not pointers, because Carte replaces the school further down. The
    // pupils must share the grid as well as the class, since the card's definition exists for that
    // pair.
    for (int i = 0; i < m_eleve->Classe->NbEleves() && autres.size() < 2; ++i)
        if (TEleve *e = m_eleve->Classe->GetEleve(i);
            e != m_eleve && !e->FlgSortie && e->GRILLE_CODE == m_grille && e->CLASSE_CODE == m_classe)
            autres << e->ELEVE_ID;
    ASSERT_EQ(autres.size(), 2);
    // The departure is written before Carte, whose new school then loads the pupil as having left.
    Sql(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :d WHERE ELEVE_ID = :e AND ANNEE_SCOLAIRE = 2024"),
        {{QStringLiteral("d"), Dt("2024-10-01 00:00:00")}, {QStringLiteral("e"), autres[1]}});
    Carte(420);
    TEleve *sansCarte = m_ecole->GetEleveById(autres[0]);
    TEleve *parti = m_ecole->GetEleveById(autres[1]);
    ASSERT_TRUE(sansCarte && parti && parti->FlgSortie && parti->Classe == m_eleve->Classe);
    // Counts in the database and not in memory, so a card that was made but not stored would not
    // be seen.
    const auto cartes = [](int eleve) {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(eleve))
            .toInt();
    };
    ASSERT_EQ(cartes(autres[0]), 0);
    // The departed pupil is in the list too, so it is his departure and not his absence from the
    // list that must keep him without a card.
    const QSet<int> liste{m_eleveId, autres[0], autres[1]};
    int n = 0;
    Ecrit(
        [&](TFichierPlateforme &x) {
            // The bounds lie in 2030, where no line has its date: the run is about the cards
            // alone. The last argument names the pupil whose card has to stay in memory.
            return EcritPointsModifiesWeb(x, *m_eleve->Classe, liste, Td("2030-01-01 00:00:00"),
                                          Td("2030-01-02 00:00:00"), m_eleve);
        },
        n);
    EXPECT_EQ(cartes(autres[0]), 1);
    EXPECT_EQ(cartes(autres[1]), 0);
    EXPECT_FALSE(m_eleve->Cache.Slot(TCacheEleve::Bulletins).IsEmpty());
    // The card just made is in the database but released from memory, which keeps a run over a
    // whole class from piling up cards.
    EXPECT_TRUE(sansCarte->Cache.Slot(TCacheEleve::Bulletins).IsEmpty());

    Ecrit(
        [&](TFichierPlateforme &x) {
            // Without a pupil to keep, the run releases the card of m_eleve as well. m_carte then
            // points to nothing usable and is cleared right after.
            return EcritPointsModifiesWeb(x, *m_eleve->Classe, liste, Td("2030-01-01 00:00:00"),
                                          Td("2030-01-02 00:00:00"));
        },
        n);
    m_carte = nullptr;
    EXPECT_TRUE(m_eleve->Cache.Slot(TCacheEleve::Bulletins).IsEmpty());
    // The second run finds the card made by the first and does not add another.
    EXPECT_EQ(cartes(autres[0]), 1);
}

// ---------------------------------------------------------------- transport

class FichiersWebTransport : public synchrotest::SynchroFixture
{
protected:
    void SetUp() override
    {
        SynchroFixture::SetUp();
        ASSERT_TRUE(m_cles.isValid());
        // The key file has to be set before the passkey is encrypted below, or it would be
        // encrypted with another key than the one used to read it.
        Secrets::SetSchoolKeyFile(m_cles.filePath(QStringLiteral("quio-ecole.key")));
        QSettings().setValue(QStringLiteral("Deploiement/AccesImportPlateforme"), QStringLiteral("k"));
        // The ampersand in the secret makes the import test show whether the form field is
        // encoded.
        QSettings().setValue(QStringLiteral("Deploiement/PasseImportPlateforme"),
                             Secrets::Encrypt(QStringLiteral("s&cret")));
        // Stands in for whatever runs the requests of the engine. It counts them and must call the
        // function it is given, as otherwise no request would leave.
        m_moteur->Executeur = [this](const std::function<void()> &requete) {
            ++m_parExecuteur;
            requete();
        };
    }
    void TearDown() override
    {
        Secrets::SetSchoolKeyFile(QString());
        SynchroFixture::TearDown();
    }
    std::vector<fakeplatform::RequeteRecue> Vers(const QByteArray &chemin) const
    {
        // Keeps the order of the journal and compares the path alone, without the query.
        std::vector<fakeplatform::RequeteRecue> out;
        for (const auto &r : m_plateforme->Journal())
            if (r.Chemin == chemin)
                out.push_back(r);
        return out;
    }
    // Makes a finished file without records in the synchronisation folder. The upload tests look
    // at the transport, so its content does not matter.
    QString Fichier() const
    {
        const QString chemin = QDir(m_moteur->GetDossierSynchro()).filePath(QStringLiteral("fichier.xml"));
        TFichierPlateforme f(chemin, QStringLiteral("matieres"));
        f.Termine();
        return chemin;
    }

    QTemporaryDir m_cles;
    int m_parExecuteur = 0;
};

TEST_F(FichiersWebTransport, ImportRequestAcceptedOnlyWhenTheReplySaysSo)
{
    // Two signs must agree: the HTTP status and the status inside the reply. A 200 with an inner
    // 500, or with an empty body, is refused, and so is a good reply under HTTP 500.
    const struct
    {
        int status;
        QByteArray corps;
        bool accepte;
    } cas[] = {
        {200, Statut(200), true},
        {200, Statut(500), false},
        {200, QByteArray(), false},
        {500, Statut(200), false},
    };
    for (const auto &c : cas) {
        // The journal is emptied for each case, so exactly one request can be expected every time.
        m_plateforme->EffaceJournal();
        m_plateforme->Chemin("/xml/import_url_handler.php", {c.status, c.corps});
        QString reponse;
        int status = 0;
        EXPECT_EQ(ImporteFichierWeb(*m_moteur, reponse, status), c.accepte) << c.corps.constData();
        EXPECT_EQ(status, c.status);
        // The reply and the status are handed back even when the import is refused, so that the
        // caller can show them.
        EXPECT_EQ(reponse, QString::fromLatin1(c.corps));
        const auto requetes = Vers("/xml/import_url_handler.php");
        ASSERT_EQ(requetes.size(), 1u);
        EXPECT_EQ(requetes[0].Methode, QByteArray("POST"));
        EXPECT_EQ(requetes[0].Corps, QByteArray("accesskey=k&passkey=s%26cret"));
    }
    // One request for each of the four cases, all through the executor and none around it.
    EXPECT_EQ(m_parExecuteur, 4);
}

TEST_F(FichiersWebTransport, UploadIsTrueOnlyOn200AndGivesTheStatus)
{
    const QString chemin = Fichier();
    int status = 0;
    EXPECT_TRUE(EnvoieFichierWeb(*m_moteur, chemin, status));
    EXPECT_EQ(status, 200);
    // The name of the form field and the file's own name without its folder are what the platform
    // receives.
    const auto recus = m_plateforme->Televersements();
    ASSERT_EQ(recus.size(), 1u);
    EXPECT_TRUE(recus[0].Corps.contains("name=\"nomfichier\"; filename=\"fichier.xml\""))
        << recus[0].Corps.left(300).constData();

    // From here the fake platform answers 503. The upload still reaches it and is counted, but the
    // result is false.
    m_plateforme->Chemin("/xml/upload_handler.php", {503, "indisponible"});
    EXPECT_FALSE(EnvoieFichierWeb(*m_moteur, chemin, status));
    EXPECT_EQ(status, 503);
    // A file that is not there leaves nothing to send.
    EXPECT_FALSE(EnvoieFichierWeb(*m_moteur, chemin + QStringLiteral(".absent"), status));
    // The status goes back to 0 and does not keep the 503 of the call before. The count of uploads
    // below stays at 2, which shows that the missing file led to no request.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m_plateforme->Televersements().size(), 2u);
}

TEST_F(FichiersWebTransport, ApiBaseTakesHttpsAndItsSettingIsNamedWhenMissing)
{
    // Blanks count as no setting. A bare host gets https, an http address is turned into https,
    // and a slash at the end is dropped while the path before it is kept.
    const struct
    {
        const char *reglage;
        const char *url;
    } cas[] = {
        {"", ""},
        {"  ", ""},
        {"plateforme.example.be", "https://plateforme.example.be"},
        {"plateforme.example.be/api/", "https://plateforme.example.be/api"},
        {"https://api.example.be", "https://api.example.be"},
        {"http://api.example.be", "https://api.example.be"},
    };
    for (const auto &c : cas) {
        QSettings().setValue(QStringLiteral("Deploiement/UrlApiPlateforme"), QString::fromLatin1(c.reglage));
        EXPECT_EQ(UrlApiWeb(), QString::fromLatin1(c.url)) << c.reglage;
    }
    EXPECT_TRUE(MessageUrlApiWebManquante().contains(QStringLiteral("UrlApiPlateforme")));
}

TEST_F(FichiersWebTransport, ApiCallWithAndWithoutItsBase)
{
    QString reponse;
    // The setting is removed first, so the call must stop by itself: it returns false, gives the
    // message as its reply and sends nothing.
    QSettings().remove(QStringLiteral("Deploiement/UrlApiPlateforme"));
    EXPECT_FALSE(AppelApiWeb(*m_moteur, QStringLiteral("/api/private/statut-synchro.php"),
                             {{QStringLiteral("action"), QStringLiteral("ok")}}, reponse));
    EXPECT_EQ(reponse, MessageUrlApiWebManquante());
    EXPECT_TRUE(m_plateforme->Journal().empty());

    // The slash added at the end checks the joining of the base and the path: the request below
    // must begin with /api and not with two slashes.
    QSettings().setValue(QStringLiteral("Deploiement/UrlApiPlateforme"),
                         QString(m_plateforme->WebUrl() + QLatin1Char('/')));
    const struct
    {
        int status;
        QByteArray corps;
        bool ok;
    } cas[] = {
        {200, "\r\n  " + Statut(200) + "  \r\n", true},
        {200, Statut(500), false},
        {500, Statut(200), false},
    };
    for (const auto &c : cas) {
        m_plateforme->EffaceJournal();
        m_plateforme->Chemin("/api/private/commentaire-titulaire.php", {c.status, c.corps});
        EXPECT_EQ(AppelApiWeb(*m_moteur, QStringLiteral("/api/private/commentaire-titulaire.php"),
                              {{QStringLiteral("id"), QStringLiteral("1 & 2")}}, reponse),
                  c.ok)
            << c.corps.constData();
        const auto requetes = Vers("/api/private/commentaire-titulaire.php");
        ASSERT_EQ(requetes.size(), 1u);
        // The parameters travel in the address, and the body is a single blank.
        EXPECT_EQ(requetes[0].Corps, QByteArray(" "));
        EXPECT_EQ(requetes[0].Query.value(QStringLiteral("accesskey")), CleEcoleWeb(*m_moteur));
        // The value comes back whole, so its ampersand was encoded and did not start another
        // parameter. The access key stands first in the query.
        EXPECT_EQ(requetes[0].Query.value(QStringLiteral("id")), QStringLiteral("1 & 2"));
        EXPECT_TRUE(requetes[0].Cible.startsWith("/api/private/commentaire-titulaire.php?accesskey="));
    }
    EXPECT_EQ(CleEcoleWeb(*m_moteur), QStringLiteral("127"));
}

TEST_F(FichiersWebTransport, WithoutTheLumevalRightNothingLeaves)
{
    // The address is set so that the API call has all it needs, and the missing right remains the
    // one reason to stop.
    QSettings().setValue(QStringLiteral("Deploiement/UrlApiPlateforme"), m_plateforme->WebUrl());
    const QString chemin = Fichier();
    // The current user is global to the process, so it is kept here and put back after the calls.
    // The checks on the exceptions are EXPECT, so a failing one does not skip that step.
    const TUser garde = CurrentUser;
    TUser sansLumeval = UtilisateurTousDroits();
    // Starts from a user with all the rights and clears the one bit of this module. The 1 is
    // widened first, so that the shift is made on 64 bits.
    sansLumeval.Autorisation &= ~(qint64(1) << ModuleDroit::Lumeval);
    CurrentUser = sansLumeval;
    ASSERT_FALSE(PeutEcrire({.Module = ModuleDroit::Lumeval}));
    QString reponse;
    int status = 0;
    EXPECT_THROW(EnvoieFichierWeb(*m_moteur, chemin, status), EDroitRefuse);
    EXPECT_THROW(ImporteFichierWeb(*m_moteur, reponse, status), EDroitRefuse);
    EXPECT_THROW(AppelApiWeb(*m_moteur, QStringLiteral("/api/private/statut-synchro.php"), {}, reponse),
                 EDroitRefuse);
    CurrentUser = garde;
    // An exception alone would not prove enough, as it could come after the sending. The empty
    // journal shows that all three functions check the right before their first request.
    EXPECT_TRUE(m_plateforme->Journal().empty());
}

} // namespace
