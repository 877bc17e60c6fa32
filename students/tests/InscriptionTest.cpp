/*
 * Runs the saving, loading and deleting of a pupil's enrolment against a small demo school in a
 * test database. Each test builds an InscriptionDb, takes a full record from Complet and options
 * from Ajout, and calls EnregistreInscription or SupprimeInscription. Results are read back by
 * direct SQL or through ChargeInscription, and "nothing changed" is proved by comparing two
 * Instantane texts. GlobalParams is shared by the whole program: the fixture saves it, sets it and
 * restores it, so a test must set FULLINSCRI after building the fixture.
 */
#include "students/Inscription.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"
#include "students/FusionDossiers.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kAnnee = 2024;
// First part of the expected MATRICULE_QUIO, which is this text followed by the pupil's
// identifier: pupil 31 would have "555531".
const QString kFase = QStringLiteral("5555");

// Also used after a save, to read a pupil through a new TEcole that took no part in the writing.
std::unique_ptr<TEcole> AnneeInscription(int annee)
{
    return std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(), std::nullopt, false);
}

// Meant for counts and flags: a null or an absent value becomes 0. Where null must be told from 0,
// use Texte.
int Nombre(const QString &sql)
{
    return FirstValue(sql).toInt();
}

QString Texte(const QString &sql)
{
    const QVariant v = FirstValue(sql);
    // Null and "no row" both give "<null>", which cannot be confused with an empty text. Trimming
    // keeps padding in the column out of the comparison.
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : QStringLiteral("<null>");
}

// Whole tables, every row and column in key order: "exactly as before".
std::string Instantane(const QStringList &tables)
{
    QStringList lignes;
    for (const QString &table : tables) {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            // The table name starts each line, so a difference between two snapshots says where it
            // lies.
            QStringList l{table};
            for (int i = 0; i < q.FieldCount(); ++i)
            {
                // A picture as its digest: a difference stays readable.
                QString v = q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString();
                // Long values are reduced to a hash, which is enough because a snapshot is
                // compared only with another of the same run.
                l << (v.size() > 80 ? QStringLiteral("#%1").arg(qHash(v)) : v);
            }
            lignes << l.join(QLatin1Char('|'));
        }
    }
    return lignes.join(QLatin1Char('\n')).toStdString();
}

// The tables in which a refused or failed operation could leave a trace. COUNTERS is among them
// because a number drawn and not given back would otherwise go unnoticed.
const QStringList kTablesEleve{
    QStringLiteral("ELEVES"),         QStringLiteral("ADRESSE"),     QStringLiteral("ETUDES"),
    QStringLiteral("INFO_ELEVE"),     QStringLiteral("PHOTO_ELEVE"), QStringLiteral("SORTIE_ELEVE"),
    QStringLiteral("TRANSPORT_ELEVE"), QStringLiteral("SANTE_ELEVE"), QStringLiteral("DROIT_IMAGE_ELEVE"),
    QStringLiteral("COUNTERS"),       QStringLiteral("ABSENCES")};

// The list comes in by value, so the shared constant stays whole. A name that is not in the list
// removes nothing.
QStringList Sauf(QStringList tables, const QString &table)
{
    tables.removeAll(table);
    return tables;
}

// The pupil's rows in each of his own tables.
QString LignesPropres(int id)
{
    // The result reads "ELEVES=1 ADRESSE=1 ..." and is compared as text, so the order of the names
    // below must match the expected strings of the deletion test. ETUDES is left out, since its
    // count depends on how many years the pupil has.
    QStringList n;
    for (const char *t : {"ELEVES", "ADRESSE", "INFO_ELEVE", "PHOTO_ELEVE", "SORTIE_ELEVE", "TRANSPORT_ELEVE",
                          "SANTE_ELEVE", "DROIT_IMAGE_ELEVE"})
        n << QStringLiteral("%1=%2").arg(QLatin1String(t)).arg(
                 Nombre(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ELEVE_ID = %2").arg(QLatin1String(t)).arg(id)));
    return n.join(QLatin1Char(' '));
}

// The pupil's column is called ELEVE_ID in some tables and ELEVEID in others, so the schema is
// asked. The table must exist there, because the result of FindTable is used at once.
QString ColonneEleve(const QString &table)
{
    for (const ColumnDef &c : Schema::FindTable(table)->columns)
        if (c.name == QLatin1String("ELEVE_ID"))
            return c.name;
    return QStringLiteral("ELEVEID");
}

// One plain colour over the whole picture lets a single pixel tell which picture is stored.
QImage Photo(Qt::GlobalColor couleur)
{
    QImage image(30, 40, QImage::Format_RGB32);
    image.fill(couleur);
    return image;
}

// The small school of 2024 with two kinds of exit permission.
struct InscriptionDb
{
    InscriptionDb()
    {
        // The schema is registered before the data module is created, and the school is built once
        // that module exists.
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({30, 0, kAnnee});
        // Copied before the assignments that follow, so the destructor can put back what was
        // there.
        saved = GlobalParams;
        GlobalParams.ANNEE = kAnnee;
        GlobalParams.FASE = kFase;
        // Off by default, which means that a new pupil gets no matricule. Tests about numbering
        // switch it on themselves.
        GlobalParams.FULLINSCRI = false;
        ExecSql(QStringLiteral("INSERT INTO TYPE_SORTIE (TYPE_SORTIE_ID, LIBELLE, CODE_SORTIE, TYPE_SORTIE) "
                               "VALUES (901, 'Midi', 'MI', 1)"));
        // Complet refers to this permission by its code, ME.
        ExecSql(QStringLiteral("INSERT INTO TYPE_SORTIE (TYPE_SORTIE_ID, LIBELLE, CODE_SORTIE, TYPE_SORTIE) "
                               "VALUES (902, 'Mercredi', 'ME', 6)"));
        // The identifier 77 is the previous school named in Complet.
        ExecSql(QStringLiteral("INSERT INTO LISTE_ECOLE (ECOLE_ID, NOM, LOCALITE) VALUES (77, 'Athénée', 'Namur')"));
        courante = AnneeInscription(kAnnee);
        suivante = AnneeInscription(kAnnee + 1);
        // A pupil of the year whose study row the new ones copy.
        modele = courante->GetEleveById(school.studentIds.first());
    }
    ~InscriptionDb()
    {
        // The two schools are released before the parameters are restored. The data module goes
        // last of all, being the first member declared.
        suivante.reset();
        courante.reset();
        GlobalParams = saved;
    }

    // Every page group filled, in the class of the model pupil.
    TDonneesInscription Complet(const QString &niss = QStringLiteral("10.02.03-123.45"))
    {
        // The two responsible persons differ in title, first name, address, country and
        // telephones, so a save or load that swapped them would show in Lignes.
        TDonneesInscription d;
        d.Eleve.Nom = QStringLiteral("DURANT");
        d.Eleve.Prenom = QStringLiteral("Zoé");
        d.Eleve.Niss = niss;
        d.Eleve.Sexe = QStringLiteral("F");
        d.Eleve.CodeNationalite = QStringLiteral("BE");
        d.Eleve.Naissance = TDateTime::EncodeDate(2010, 2, 3);
        d.Eleve.NaissanceTexte = QStringLiteral("03/02/2010");
        d.Eleve.LieuNaissance = QStringLiteral("Liège");
        d.Eleve.CodePaysNaissance = QStringLiteral("BE");
        // Filled by position, in the order in which Lignes prints the fields. A field inserted in
        // the middle of the structure would shift the values after it.
        d.Responsable1 = {2,
                          QStringLiteral("DURANT"),
                          QStringLiteral("Anne"),
                          QStringLiteral("Mère"),
                          QStringLiteral("081111111"),
                          QStringLiteral("081222222"),
                          QStringLiteral("Rue Haute 5"),
                          QStringLiteral("5000"),
                          QStringLiteral("Namur"),
                          QStringLiteral("BE"),
                          true,
                          QStringLiteral("anne@example.org"),
                          true,
                          QStringLiteral("0470111111")};
        d.Responsable2 = {1,
                          QStringLiteral("DURANT"),
                          QStringLiteral("Marc"),
                          QStringLiteral("Père"),
                          QStringLiteral("0470222222"),
                          QStringLiteral("081333333"),
                          QStringLiteral("Rue Basse 9"),
                          QStringLiteral("4000"),
                          QStringLiteral("Liège"),
                          QStringLiteral("FR"),
                          true,
                          QStringLiteral("marc@example.org"),
                          true,
                          QStringLiteral("0470222222")};
        // Class, grid and site are copied from a stored study row, so the new enrolment uses codes
        // the demo school already holds. The sub-class is trimmed so that padding does not count
        // as a difference later.
        const tEtudeEleve e = modele->GetEtude();
        d.Etudes.ClasseCode = e.CLASSE_CODE;
        d.Etudes.GrilleCode = e.GRILLE_CODE;
        d.Etudes.SousClasse = e.SOUS_CLASSE.trimmed();
        d.Etudes.CodeImplantation = e.CODE_IMPLANTATION;
        d.Etudes.Inscription = TDateTime::EncodeDate(kAnnee, 9, 2);
        d.Etudes.Langue1 = QStringLiteral("N");
        d.Etudes.Langue2 = QStringLiteral("A");
        d.Etudes.Langue3 = QStringLiteral("D");
        d.Etudes.Religion = QStringLiteral("M");
        // True for a class code that starts with M or P: "P3" gives true, "1G" gives false. The
        // new pupil test expects the same value in FLG_FONDAMENTAL.
        d.Etudes.Fondamental = e.CLASSE_CODE.startsWith(QLatin1Char('M')) || e.CLASSE_CODE.startsWith(QLatin1Char('P'));
        d.Sorties.Type = 2;
        d.Sorties.CodesSortie = {QStringLiteral("ME")};
        // Way 4 is the mixed one, for which the values by day are kept. Different numbers are put
        // in both rows and in several columns, so that exchanged indexes would be seen.
        d.Transport.Mode = 4;
        d.Transport.Jours[0][0] = 1;
        d.Transport.Jours[0][2] = 2;
        d.Transport.Jours[1][4] = 3;
        d.Transport.Remarques = QStringLiteral("Le bus du mercredi");
        d.Sante = {QStringLiteral("Dr Petit"), QStringLiteral("081444444"), QStringLiteral("Rue du Parc 1"),
                   QStringLiteral("5000"), QStringLiteral("Namur"), 2, 1, QStringLiteral("A+"), 42, 151,
                   QStringLiteral("37"), 1, QStringLiteral("Arachides"), QStringLiteral("Pas de noix"), 2,
                   QString(), 1, QStringLiteral("Appendicite"), 1, TDateTime::EncodeDate(2011, 5, 6),
                   TDateTime::EncodeDate(2020, 7, 8), 0};
        d.DroitImage = {1, 2, 1, 2, 0, 1};
        d.Notes = QStringLiteral("Arrive en cours d'année");
        d.EcolePrecedenteId = 77;
        return d;
    }

    // Options for a pupil who is new. Tests that update turn Ajout off and set EleveId; tests that
    // enrol a known pupil keep Ajout and set EleveReutiliseId.
    TOptionsInscription Ajout(int annee) const
    {
        TOptionsInscription o;
        o.Ajout = true;
        o.Annee = annee;
        return o;
    }

    // Any year other than kAnnee gets the school of the following year, so callers should pass
    // kAnnee or kAnnee + 1.
    TEcole &Annee(int annee) { return annee == kAnnee ? *courante : *suivante; }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams saved;
    std::unique_ptr<TEcole> courante;
    std::unique_ptr<TEcole> suivante;
    // Obtained from courante and never deleted by the fixture.
    TEleve *modele = nullptr;
};

// Each group of the record as "name=value" lines, so that a difference names
// its field.
std::string Lignes(const TDonneesInscription &d)
{
    // The card's photo is not part of this text: pictures are checked by their own test.
    QStringList l;
    auto t = [&l](const char *n, const QVariant &v) { l << QLatin1String(n) + QLatin1Char('=') + v.toString(); };
    // The first ten characters of the ISO text are the day, such as "2024-09-02", so a time of day
    // makes no difference.
    auto date = [](TDateTime v) { return v.ToIsoText().left(10); };
    t("Nom", d.Eleve.Nom);
    t("Prenom", d.Eleve.Prenom);
    t("Niss", d.Eleve.Niss);
    t("Sexe", d.Eleve.Sexe);
    t("Nationalite", d.Eleve.CodeNationalite);
    t("Naissance", date(d.Eleve.Naissance));
    t("NaissanceTexte", d.Eleve.NaissanceTexte);
    t("Lieu", d.Eleve.LieuNaissance);
    t("PaysNaissance", d.Eleve.CodePaysNaissance);
    // Both persons use the same names, so the first block of "R." lines belongs to Responsable1
    // and the second to Responsable2.
    for (const TResponsableInscription *r : {&d.Responsable1, &d.Responsable2}) {
        t("R.Civilite", r->Civilite);
        t("R.Nom", r->Nom);
        t("R.Prenom", r->Prenom);
        t("R.Qualite", r->Qualite);
        t("R.Tel1", r->Telephone1);
        t("R.Tel2", r->Telephone2);
        t("R.Rue", r->Rue);
        t("R.CP", r->CodePostal);
        t("R.Localite", r->Localite);
        t("R.Pays", r->CodePays);
        t("R.AvertirMail", r->AvertirMail);
        t("R.Mail", r->Mail);
        t("R.AvertirSms", r->AvertirSms);
        t("R.Sms", r->Sms);
    }
    const TEtudesInscription &e = d.Etudes;
    // These values share one name, and their place in the list tells them apart. The same holds
    // for the health, image rights and day values below.
    for (const QString &v : {e.ClasseCode, e.GrilleCode, e.SousClasse, e.CodeImplantation, date(e.Inscription),
                             e.Langue1, e.Langue2, e.Langue3, e.Religion})
        t("Etudes", v);
    t("Fondamental", e.Fondamental);
    t("Sorties", d.Sorties.Type);
    t("CodesSortie", d.Sorties.CodesSortie.join(QLatin1Char(',')));
    t("Transport", d.Transport.Mode);
    for (int s = 0; s < 2; ++s)
        for (int j = 0; j < 5; ++j)
            t("Jour", d.Transport.Jours[s][j]);
    t("TransportRemarques", d.Transport.Remarques);
    const TSanteInscription &s = d.Sante;
    for (const QString &v : {s.MedecinNom, s.MedecinTelephone, s.MedecinRue, s.MedecinCodePostal, s.MedecinLocalite,
                             s.GroupeSanguin, s.Pointure, s.AllergieDescription, s.AllergiePrecaution,
                             s.MaladieChroniqueDescription, s.MaladieGraveDescription,
                             date(s.TetanosPremiereInjection), date(s.TetanosDernierRappel)})
        t("Sante", v);
    for (int v : {s.EtatSante, s.Homeopathie, s.Poids, s.Taille, s.Allergie, s.MaladieChronique, s.MaladieGrave,
                  s.Tetanos, s.Daltonien})
        t("SanteN", v);
    const TDroitImageInscription &i = d.DroitImage;
    for (int v : {i.PhotoIndividuelle, i.PhotoGroupe, i.PublicationInternet, i.PublicationPapier,
                  i.UsagePouvoirOrganisateur, i.Presse})
        t("DroitImage", v);
    t("Notes", d.Notes);
    t("EcolePrecedente", d.EcolePrecedenteId);
    return l.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// A new pupil in either year, with and without the full enrolment: one
// ELEVES row, the study row of that year, the matricule from the counter
// above the numeric ones only under FULLINSCRI, the program's number always.
TEST(Inscription, NewPupilInBothYearsWithAndWithoutFullEnrolment)
{
    struct Cas
    {
        int annee;
        bool fullInscri;
        const char *matricule;
    };
    for (const Cas &c : {Cas{kAnnee + 1, false, "<null>"}, Cas{kAnnee + 1, true, "42"}, Cas{kAnnee, false, "<null>"},
                         Cas{kAnnee, true, "42"}}) {
        // Year and flag are packed into one number: 20251 means 2025 with full enrolment.
        SCOPED_TRACE(c.annee * 10 + c.fullInscri);
        InscriptionDb db;
        GlobalParams.FULLINSCRI = c.fullInscri;
        // The numbers are cleared and two are planted: 41, the largest numeric one, and B-900,
        // which must be ignored. The next matricule is then 42, and not 901.
        ExecSql(QStringLiteral("UPDATE ELEVES SET MATRICULE = NULL"));
        ExecSql(QStringLiteral("UPDATE ELEVES SET MATRICULE = '41' WHERE ELEVE_ID = %1").arg(db.school.studentIds[1]));
        ExecSql(QStringLiteral("UPDATE ELEVES SET MATRICULE = 'B-900' WHERE ELEVE_ID = %1").arg(db.school.studentIds[2]));
        const int avant = Nombre(QStringLiteral("SELECT COUNT(*) FROM ELEVES"));

        const int id = EnregistreInscription(db.Annee(c.annee), db.Complet(), db.Ajout(c.annee));

        ASSERT_GT(id, 0);
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ELEVES")), avant + 1);
        EXPECT_EQ(Texte(QStringLiteral("SELECT MATRICULE FROM ELEVES WHERE ELEVE_ID = %1").arg(id)),
                  QLatin1String(c.matricule));
        // The program's number does not depend on FULLINSCRI, so it is expected in all four cases.
        EXPECT_EQ(Texte(QStringLiteral("SELECT MATRICULE_QUIO FROM ELEVES WHERE ELEVE_ID = %1").arg(id)),
                  kFase + QString::number(id));
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
                             .arg(id)
                             .arg(c.annee)),
                  1);
        // Together with the count above, this shows that the one study row lies in the requested
        // year and that none was added to the other.
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1").arg(id)), 1);
        EXPECT_EQ(Nombre(QStringLiteral("SELECT FLG_FONDAMENTAL FROM ETUDES WHERE ELEVE_ID = %1").arg(id)),
                  db.Complet().Etudes.Fondamental ? 1 : 0);
    }
}

// A pupil already known, confirmed in the wizard, keeps his identifier: his
// rows are updated, not doubled, and the new year gets a study row of its
// own beside the old one. A change of a stored pupil keeps his matricule and
// adds no study row.
TEST(Inscription, ReusedAndChangedPupilsAreUpdatedNotInserted)
{
    // The first case enrols a known pupil into the next year, the second changes his current
    // enrolment.
    struct Cas
    {
        bool ajout;
        int annee;
        int lignesAnnee; // his study rows of that year after the save
    };
    for (const Cas &c : {Cas{true, kAnnee + 1, 1}, Cas{false, kAnnee, 1}}) {
        SCOPED_TRACE(c.ajout);
        InscriptionDb db;
        GlobalParams.FULLINSCRI = true;
        const int id = db.school.studentIds[3];
        // Full enrolment is on, so a save that took him for a new pupil would draw another number.
        // Keeping 7001 proves that it did not.
        ExecSql(QStringLiteral("UPDATE ELEVES SET MATRICULE = '7001' WHERE ELEVE_ID = %1").arg(id));
        const int eleves = Nombre(QStringLiteral("SELECT COUNT(*) FROM ELEVES"));
        const int adresses = Nombre(QStringLiteral("SELECT COUNT(*) FROM ADRESSE"));
        const int lignesCourantes =
            Nombre(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
                       .arg(id)
                       .arg(kAnnee));
        TOptionsInscription o = db.Ajout(c.annee);
        o.Ajout = c.ajout;
        // There are two ways to name a stored pupil: EleveReutiliseId while adding, EleveId while
        // changing. The one not in use stays 0.
        o.EleveReutiliseId = c.ajout ? id : 0;
        o.MatriculeReutilise = c.ajout ? QStringLiteral("7001") : QString();
        o.EleveId = c.ajout ? 0 : id;

        EXPECT_EQ(EnregistreInscription(db.Annee(c.annee), db.Complet(), o), id);

        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ELEVES")), eleves);
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ADRESSE")), adresses);
        // The new first name shows that the save did write. Unchanged row counts alone would also
        // be true of a save that did nothing.
        EXPECT_EQ(Texte(QStringLiteral("SELECT PRENOM FROM ELEVES WHERE ELEVE_ID = %1").arg(id)), QStringLiteral("Zoé"));
        EXPECT_EQ(Texte(QStringLiteral("SELECT NOM_RESP FROM ADRESSE WHERE ELEVE_ID = %1").arg(id)),
                  QStringLiteral("DURANT"));
        EXPECT_EQ(Texte(QStringLiteral("SELECT MATRICULE FROM ELEVES WHERE ELEVE_ID = %1").arg(id)),
                  QStringLiteral("7001"));
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
                             .arg(id)
                             .arg(c.annee)),
                  c.lignesAnnee);
        // The current year's row is left as it was by an enrolment into the next.
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
                             .arg(id)
                             .arg(kAnnee)),
                  lignesCourantes);
    }
}

// The national number of another pupil, whatever its separators, refuses the
// save: the French message, nothing written, the other pupil untouched.
TEST(Inscription, NationalNumberOfAnotherPupilRefusesAndWritesNothing)
{
    InscriptionDb db;
    const int autre = db.school.studentIds[4];
    // Stored with separators and typed without them further down: both forms reduce to
    // 85073003328.
    ExecSql(QStringLiteral("UPDATE ELEVES SET NISS = '85.07.30-033.28' WHERE ELEVE_ID = %1").arg(autre));
    const std::string avant = Instantane(kTablesEleve);

    // The refusal is tried on both paths, a new pupil in the next year and a change of another
    // stored pupil in the current one.
    for (const TOptionsInscription &o : {db.Ajout(kAnnee + 1), [&] {
             TOptionsInscription m = db.Ajout(kAnnee);
             m.Ajout = false;
             m.EleveId = db.school.studentIds[5];
             return m;
         }()}) {
        // Caught by hand because the text of the message is checked. ADD_FAILURE reports a save
        // that goes through without an exception.
        try {
            EnregistreInscription(db.Annee(o.Annee), db.Complet(QStringLiteral("85073003328")), o);
            ADD_FAILURE() << "no refusal";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Il existe plusieurs élèves possédant le même numéro de registre "
                                                  "national : 85073003328\r\nVeuillez contacter le support QUIO pour "
                                                  "traiter ce cas de figure."));
        }
        // Compared after each attempt with the snapshot taken before the first, so a trace left by
        // either one would show.
        EXPECT_EQ(Instantane(kTablesEleve), avant);
    }
    // The pupil's own number is his to keep.
    TOptionsInscription propre = db.Ajout(kAnnee);
    // The number now belongs to the pupil being changed, so the search for another holder must
    // leave him out.
    propre.Ajout = false;
    propre.EleveId = autre;
    EXPECT_EQ(EnregistreInscription(*db.courante, db.Complet(QStringLiteral("85073003328")), propre), autre);
}

// A failure after the first rows are written takes them all back: the
// database is exactly as before, counters included.
TEST(Inscription, FaultInTheMiddleOfTheSaveLeavesTheDatabaseAsBefore)
{
    struct Cas
    {
        const char *nom;
        QString faute;    // run before the save
        QString remise;   // run after it
        QString absente;  // a table the snapshot cannot read meanwhile
    };
    // The faults strike at different steps: the numbering of the study row and the writing of the
    // image rights. The second rolls back more kinds of rows than a check made at the start could
    // show.
    const Cas cas[] = {
        {"study counter set back", QStringLiteral("UPDATE COUNTERS SET VALUE = 0 WHERE TABLE_NAME = 'ETUDES'"),
         QString(), QString()},
        {"image rights table renamed", QStringLiteral("ALTER TABLE DROIT_IMAGE_ELEVE RENAME TO DROIT_IMAGE_X"),
         QStringLiteral("ALTER TABLE DROIT_IMAGE_X RENAME TO DROIT_IMAGE_ELEVE"), QStringLiteral("DROIT_IMAGE_ELEVE")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        InscriptionDb db;
        GlobalParams.FULLINSCRI = true;
        ScriptedMessageResponder boxes;
        // The fault comes before the snapshot, so its own change to COUNTERS belongs to the
        // "before" state and is not taken for a trace of the save.
        ExecSql(c.faute);
        const QStringList tables = Sauf(kTablesEleve, c.absente);
        const std::string avant = Instantane(tables);
        TDonneesInscription d = db.Complet();
        // With a photo in the record, PHOTO_ELEVE takes part in the save and in the check that it
        // was undone.
        d.Eleve.PhotoCarte = Photo(Qt::red);
        EXPECT_THROW(EnregistreInscription(*db.suivante, d, db.Ajout(kAnnee + 1)), Exception);
        EXPECT_EQ(Instantane(tables), avant);
        if (!c.remise.isEmpty())
            ExecSql(c.remise);
    }
}

// What the save wrote comes back through the load, every page group.
TEST(Inscription, LoadGivesBackWhatTheSaveWrote)
{
    InscriptionDb db;
    const TDonneesInscription ecrit = db.Complet();
    const int id = EnregistreInscription(*db.courante, ecrit, db.Ajout(kAnnee));

    // Read through a new school object, so the values come from the database and not from what the
    // saving object still holds.
    auto relue = AnneeInscription(kAnnee);
    TEleve *eleve = relue->GetEleveById(id);
    ASSERT_NE(eleve, nullptr);
    TDonneesInscription lu;
    ChargeInscription(*relue, *eleve, lu);
    // The comparison is made on the text of Lignes, where a mismatch names the field instead of
    // reporting two unequal structures.
    EXPECT_EQ(Lignes(lu), Lignes(ecrit));

    // Changed again through the same record: leaving the mixed way clears
    // the days, unticked notices clear the stored ones.
    TDonneesInscription change = lu;
    // The day values are left in the record on purpose. The save itself has to drop them once the
    // way is no longer the mixed one.
    change.Transport.Mode = 2;
    // The telephone number stays filled in while its box is unticked, and the mail address below
    // likewise. It is the flag that decides, not the text.
    change.Responsable1.AvertirSms = false;
    change.Responsable2.AvertirMail = false;
    change.Sorties = {1, {}};
    change.EcolePrecedenteId = 0;
    TOptionsInscription o = db.Ajout(kAnnee);
    o.Ajout = false;
    o.EleveId = id;
    EnregistreInscription(*relue, change, o);
    auto encore = AnneeInscription(kAnnee);
    TDonneesInscription relu;
    ChargeInscription(*encore, *encore->GetEleveById(id), relu);
    // The expected record is adjusted only now: doing it before the save would pass in data
    // already cleared and prove nothing. The remarks survive the change of way, and the days
    // become zeros.
    change.Transport = {2, {}, change.Transport.Remarques};
    change.Responsable1.Sms.clear();
    change.Responsable2.Mail.clear();
    EXPECT_EQ(Lignes(relu), Lignes(change));
}

// The card's photo goes in when there is none, and replaces a stored one only
// when the user said so before the save.
TEST(Inscription, CardPhotoReplacesAStoredOneOnlyWhenAllowed)
{
    for (const bool remplacer : {false, true}) {
        SCOPED_TRACE(remplacer);
        InscriptionDb db;
        TDonneesInscription d = db.Complet();
        d.Eleve.PhotoCarte = Photo(Qt::red);
        const int id = EnregistreInscription(*db.courante, d, db.Ajout(kAnnee));
        // A bare pupil object with its identifier is enough to fetch the stored picture.
        TEleve eleve(kAnnee);
        eleve.ELEVE_ID = id;
        QImage stockee;
        ASSERT_TRUE(eleve.GetPhoto(stockee));
        // A threshold is used instead of equality with 255, so a slight change of shade from
        // storing the picture does not matter.
        EXPECT_GT(qRed(stockee.pixel(5, 5)), 200);

        TOptionsInscription o = db.Ajout(kAnnee);
        o.Ajout = false;
        o.EleveId = id;
        // The first save went in without this option, because no photo was stored yet. It matters
        // from the second save on.
        o.RemplacerPhoto = remplacer;
        d.Eleve.PhotoCarte = Photo(Qt::blue);
        EnregistreInscription(*db.courante, d, o);
        ASSERT_TRUE(eleve.GetPhoto(stockee));
        // One check serves both cases: a kept red picture has almost no blue, and a replaced one
        // has nearly the full amount.
        EXPECT_EQ(qBlue(stockee.pixel(5, 5)) > 200, remplacer);
    }
}

// The deletion of one of two study rows leaves the pupil; of the last one it
// takes his own rows too and leaves nothing naming him; while another
// module's rows name him (an absence, an internship, an attribution) it is
// refused, naming the tables, with nothing deleted; a failure midway leaves
// everything.
TEST(Inscription, DeletionOfAnEnrolment)
{
    struct Cas
    {
        const char *nom;
        bool deuxAnnees;
        // %1 stands for the pupil's identifier, and several statements are separated by a
        // semicolon and a space.
        QString faute;   // run before the deletion
        QString remise;
        QString absente;
        // A "?" asks for a refusal without fixing its words, for a failure whose message comes
        // from elsewhere.
        const char *message; // empty: deleted
        // Null leaves this check out.
        const char *propres; // his own rows after
    };
    const char *toutes = "ELEVES=1 ADRESSE=1 INFO_ELEVE=1 PHOTO_ELEVE=1 SORTIE_ELEVE=1 TRANSPORT_ELEVE=1 "
                         "SANTE_ELEVE=1 DROIT_IMAGE_ELEVE=1";
    // With two tables concerned, the message changes to the plural and lists
    // MATIERES_CLASSES_PROFS_ELEVES before STAGE, although the STAGE row is inserted first. The
    // internship of another pupil, at identifier %1 + 1, must not hold back the deletion.
    const Cas cas[] = {
        {"one of two rows", true, QString(), QString(), QString(), "", toutes},
        {"the last row", false, QString(), QString(), QString(), "",
         "ELEVES=0 ADRESSE=0 INFO_ELEVE=0 PHOTO_ELEVE=0 SORTIE_ELEVE=0 TRANSPORT_ELEVE=0 SANTE_ELEVE=0 "
         "DROIT_IMAGE_ELEVE=0"},
        {"an absence names him", false,
         QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE) VALUES (%1, '2025-10-01 00:00:00', 1)"),
         QString(), QString(),
         "L'inscription de DURANT Zoé ne peut pas être supprimée : des données d'un autre module le concernent "
         "encore (table ABSENCES). Rien n'a été supprimé.",
         toutes},
        {"an internship names him", false,
         QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE) VALUES (9001, %1, 2025)"), QString(),
         QString(),
         "L'inscription de DURANT Zoé ne peut pas être supprimée : des données d'un autre module le concernent "
         "encore (table STAGE). Rien n'a été supprimé.",
         toutes},
        {"an attribution names him", false,
         QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) "
                        "VALUES (9002, %1)"),
         QString(), QString(),
         "L'inscription de DURANT Zoé ne peut pas être supprimée : des données d'un autre module le concernent "
         "encore (table MATIERES_CLASSES_PROFS_ELEVES). Rien n'a été supprimé.",
         toutes},
        {"an internship and an attribution", false,
         QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE) VALUES (9001, %1, 2025); "
                        "INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) "
                        "VALUES (9002, %1)"),
         QString(), QString(),
         "L'inscription de DURANT Zoé ne peut pas être supprimée : des données d'autres modules le concernent "
         "encore (tables MATIERES_CLASSES_PROFS_ELEVES, STAGE). Rien n'a été supprimé.",
         toutes},
        {"an internship of another pupil", false,
         QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE) VALUES (9001, %1 + 1, 2025)"),
         QString(), QString(), "",
         "ELEVES=0 ADRESSE=0 INFO_ELEVE=0 PHOTO_ELEVE=0 SORTIE_ELEVE=0 TRANSPORT_ELEVE=0 SANTE_ELEVE=0 "
         "DROIT_IMAGE_ELEVE=0"},
        {"a table renamed", false, QStringLiteral("ALTER TABLE SANTE_ELEVE RENAME TO SANTE_X"),
         QStringLiteral("ALTER TABLE SANTE_X RENAME TO SANTE_ELEVE"), QStringLiteral("SANTE_ELEVE"), "?", nullptr},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        InscriptionDb db;
        TDonneesInscription d = db.Complet();
        d.Eleve.PhotoCarte = Photo(Qt::red);
        // The enrolment to be deleted is in the next year. The current year is added below for the
        // case with two rows, under the same identifier, by way of EleveReutiliseId.
        const int id = EnregistreInscription(*db.suivante, d, db.Ajout(kAnnee + 1));
        if (c.deuxAnnees)
            EnregistreInscription(*db.courante, d, [&] {
                TOptionsInscription o = db.Ajout(kAnnee);
                o.EleveReutiliseId = id;
                return o;
            }());
        if (!c.faute.isEmpty()) {
            // QString::arg warns when a text has no placeholder, as with the renaming statement,
            // so it is called only where one exists. One call fills each %1, which covers both
            // statements of the double case.
            const QString faute = c.faute.contains(u'%') ? c.faute.arg(id) : c.faute;
            for (const QString &sql : faute.split(QStringLiteral("; ")))
                ExecSql(sql);
        }
        // STAGE and MATIERES_CLASSES_PROFS_ELEVES are added because a refusal must also leave the
        // other module's rows in place.
        const QStringList tables =
            Sauf(kTablesEleve + QStringList{QStringLiteral("STAGE"), QStringLiteral("MATIERES_CLASSES_PROFS_ELEVES")},
                 c.absente);
        const std::string avant = Instantane(tables);

        // An empty message sends the case to the branch where the deletion must succeed.
        if (*c.message) {
            try {
                SupprimeInscription(id, kAnnee + 1);
                ADD_FAILURE() << "not refused";
            } catch (const Exception &e) {
                if (*c.message != '?')
                    EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
            }
            EXPECT_EQ(Instantane(tables), avant);
        } else {
            SupprimeInscription(id, kAnnee + 1);
            EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
                                 .arg(id)
                                 .arg(kAnnee + 1)),
                      0);
            // With two years, the row of the other year is still there. With one, none is left,
            // and the pupil's remaining data must be gone as well.
            EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1").arg(id)),
                      c.deuxAnnees ? 1 : 0);
            // Once his file is gone, no table of the schema names him.
            if (!c.deuxAnnees)
                for (const QString &t : FusionDossiers::TablesEleve())
                    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                                         .arg(t, ColonneEleve(t))
                                         .arg(id)),
                              0)
                        << t.toStdString();
        }
        // The table gets its name back before anything else reads it.
        if (!c.remise.isEmpty())
            ExecSql(c.remise);
        if (c.propres)
            EXPECT_EQ(LignesPropres(id), QLatin1String(c.propres));
    }
}

// The next matricule is one above the largest numeric one and above the
// counter; other matricules are ignored, never a conversion error; a number
// already taken is skipped.
TEST(Inscription, NextMatriculeAboveTheNumericOnes)
{
    struct Cas
    {
        QStringList matricules;
        int compteur; // -1: no counter row yet
        const char *attendu;
    };
    // Blank, "X99" and "12A" are passed over, so 120 leads to 121. A counter at 300 outweighs 120
    // and gives 301, but when 301 and 302 are taken the answer is 303. The thirteen-digit number,
    // too large for a 32-bit integer, does not raise the result. "0045" counts as 45 and gives 46.
    const Cas cas[] = {
        {{QStringLiteral("120"), QStringLiteral("X99"), QStringLiteral("12A"), QStringLiteral(" ")}, -1, "121"},
        {{QStringLiteral("ABC"), QStringLiteral("2024-001")}, -1, "1"},
        {{QStringLiteral("120")}, 300, "301"},
        {{QStringLiteral("120"), QStringLiteral("302"), QStringLiteral("301"), QStringLiteral("1234567890123")}, 300,
         "303"},
        {{QStringLiteral("0045")}, 10, "46"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.attendu);
        InscriptionDb db;
        ExecSql(QStringLiteral("UPDATE ELEVES SET MATRICULE = NULL"));
        for (int i = 0; i < c.matricules.size(); ++i)
            ExecSql(QStringLiteral("UPDATE ELEVES SET MATRICULE = '%1' WHERE ELEVE_ID = %2")
                        .arg(c.matricules[i])
                        .arg(db.school.studentIds[i]));
        // The counter row is removed first, so each case begins from its own value or, with -1,
        // from no row at all.
        ExecSql(QStringLiteral("DELETE FROM COUNTERS WHERE TABLE_NAME = 'MATRICULE'"));
        if (c.compteur >= 0)
            ExecSql(QStringLiteral("INSERT INTO COUNTERS (TABLE_NAME, VALUE) VALUES ('MATRICULE', %1)").arg(c.compteur));
        TEleve eleve(kAnnee);
        EXPECT_EQ(eleve.NextMatricule(), QLatin1String(c.attendu));
        // The counter must end at the number just given, and be created if it was missing, so that
        // the next call continues from there.
        EXPECT_EQ(Texte(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'MATRICULE'")),
                  QLatin1String(c.attendu));
    }
}

// The national-number index is searched by halves: every number stored,
// whatever the order of the pupils and the separators, is found by the form
// typed, and a number between two stored ones finds nobody.
TEST(Inscription, NationalNumberIndexFindsEveryStoredNumber)
{
    InscriptionDb db;
    // The order is mixed on purpose, because a search by halves works only if the loading sorts.
    // The leading dash of the first number and the lower-case letter in the fourth would misplace
    // them if the raw texts were compared.
    const QStringList stockes{QStringLiteral("-99.12.31-999.99"), QStringLiteral("00010100101"),
                              QStringLiteral("55 05 05 555 55"), QStringLiteral("12.03.04-5a6.78"),
                              QStringLiteral("33033033033")};
    // The other pupils lose their number, so the index should hold exactly the five planted ones.
    // The size check below relies on this.
    ExecSql(QStringLiteral("UPDATE ELEVES SET NISS = NULL"));
    for (int i = 0; i < stockes.size(); ++i)
        ExecSql(QStringLiteral("UPDATE ELEVES SET NISS = '%1' WHERE ELEVE_ID = %2")
                    .arg(stockes[i])
                    .arg(db.school.studentIds[i]));
    // The two lists run in parallel: position i of one belongs to position i of the other, and
    // both go to the search unchanged.
    QStringList niss, ids;
    db.courante->ChargeListeNiss(niss, ids);
    ASSERT_EQ(niss.size(), stockes.size());
    struct Cas
    {
        const char *tape;
        int indice; // in stockes; -1 nobody
    };
    // "120304-5A678" finds the number stored with a small "a", so case does not count. 44044044044
    // falls between two stored numbers and 00000000000 lies below the smallest, which tries the
    // search in the middle and at its lower end.
    for (const Cas &c : {Cas{"99123199999", 0}, Cas{"00.01.01-001.01", 1}, Cas{"55050555555", 2},
                         Cas{"120304-5A678", 3}, Cas{"33-03-30-330-33", 4}, Cas{"44044044044", -1},
                         Cas{"00000000000", -1}}) {
        SCOPED_TRACE(c.tape);
        // A new result for each search, so a pupil found earlier cannot pass for an answer. An
        // identifier of 0 means nobody.
        TEleveTrouve trouve;
        db.courante->ChercheEleveParNiss(QLatin1String(c.tape), niss, ids, trouve);
        EXPECT_EQ(trouve.ELEVE_ID, c.indice < 0 ? 0 : db.school.studentIds[c.indice]);
    }
}
