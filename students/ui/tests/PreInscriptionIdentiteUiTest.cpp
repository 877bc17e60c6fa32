// The pre-enrolment's identity and responsables pages on the demo school,
// with an identity card reader of the test.

#include "students/ui/PreInscription_Identite.h"

#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "students/EtatPreInscription.h"
#include "students/LecteurEid.h"
#include "students/PreInscriptionIdentite.h"
#include "students/ui/Frm_EleveTrouve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include "students/tests/LecteurEidDeTest.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>
#include <utility>

namespace {

// The list is positional: constants such as kCartePrenoms and kCarteNiss index into it, so an
// entry cannot be moved or dropped without changing what the pages read. Callers vary the person.
// The birthplace defaults to Liège, one of the two communes the fixture inserts, so a card built
// without a birthplace names a Belgian one.
QStringList IdCarte(const QString &nom, const QString &prenoms, const QString &niss, const QString &naissance,
                    const QString &sexe, const QString &lieu = QStringLiteral("Liège"))
{
    // Nationality and address are the same on each card built here. The tests that expect
    // BELGIQUE, "Rue Haute 12", 4000 and Liège rely on these literals, so change both sides
    // together.
    return {nom, prenoms, QStringLiteral("Belge"), niss, lieu, naissance, sexe, QStringLiteral("Rue Haute 12"),
            QStringLiteral("4000"), QStringLiteral("Liège"), QStringLiteral("01.01.2030"), QString()};
}

// Binds the values by parameter name, given without the colon, so accented texts and punctuation
// stay out of the SQL string. Each value is bound as a string; numeric ids are written into the
// statement by the callers instead.
void IdExec(const QString &sql, const QList<QPair<QString, QString>> &valeurs)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    // The SQL text has to be in place before this loop, because the parameters are looked up by
    // the names it contains.
    for (const auto &v : valeurs)
        q.ParamByName(v.first).SetAsString(v.second);
    q.ExecSQL();
}

// The demo school in 2025, the three pages as the wizard links them.
class PreInscriptionIdentiteUi : public ::testing::Test
{
protected:
    // The steps depend on each other: schema, data module, demo rows, then the TEcole objects,
    // then the shared state, and last the pages that receive that state. Tests change etat after
    // construction, its Operation for example, and expect the pages to follow, so the pages work
    // on this very object and not on a snapshot.
    PreInscriptionIdentiteUi()
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, 2025});
        // Copied before ANNEE is overwritten, so that the destructor can hand the global back as
        // it was at this point.
        saved = GlobalParams;
        GlobalParams.ANNEE = 2025;
        // Two communes under their two names: only a row naming the commune
        // in the other language makes it Belgian.
        IdExec(QStringLiteral("INSERT INTO LISTE_COMMUNE (COMMUNE_ID, LIBELLE_COMMUNE1, LIBELLE_COMMUNE2) "
                              "VALUES (1, :a, :b)"),
               {{QStringLiteral("a"), QStringLiteral("Liège")}, {QStringLiteral("b"), QStringLiteral("Luik")}});
        IdExec(QStringLiteral("INSERT INTO LISTE_COMMUNE (COMMUNE_ID, LIBELLE_COMMUNE1, LIBELLE_COMMUNE2) "
                              "VALUES (2, :a, :b)"),
               {{QStringLiteral("a"), QStringLiteral("Bruxelles")}, {QStringLiteral("b"), QStringLiteral("Brussel")}});
        // Two school years side by side: 2025 is the current one and 2026 the next one, which is
        // also the working year of the additions. The state receives raw pointers; the unique_ptr
        // members keep the ownership.
        courante = std::make_unique<TEcole>(QStringLiteral("0"), 2025, QString(), false, TDateTime(), std::nullopt,
                                            false);
        suivante = std::make_unique<TEcole>(QStringLiteral("0"), 2026, QString(), false, TDateTime(), std::nullopt,
                                            false);
        etat.EcoleCourante = courante.get();
        etat.EcoleSuivante = suivante.get();
        etat.EcoleTravail = suivante.get();
        etat.Operation = TOperationPreInscription::Ajout;
        etat.Lecteur = &lecteur;
        // Records each request to enable or disable Next instead of driving a real button. The
        // last entry is therefore the state the wizard's button would be in.
        etat.ActiveSuivantIdentite = [this](bool actif) { suivantActif.append(actif); };
        // Finds a page by its objectName, or returns null for an unknown name. The lambda reads
        // the three page pointers when it is called, so it can be installed before the pages are
        // made, but it must not be called until all three exist.
        etat.Page = [this](const QString &nom) -> TPagePreInscription * {
            for (TPagePreInscription *p : {static_cast<TPagePreInscription *>(eleve), static_cast<TPagePreInscription *>(r1),
                                           static_cast<TPagePreInscription *>(r2)})
                if (p->objectName() == nom)
                    return p;
            return nullptr;
        };
        // The pages are children of fenetre, which deletes them; nothing here may delete them a
        // second time.
        eleve = new TPagePreInscriptionEleve(etat, &fenetre);
        r1 = new TPagePreInscriptionResponsable1(etat, &fenetre);
        r2 = new TPagePreInscriptionResponsable2(etat, &fenetre);
        auto *colonne = new QVBoxLayout(&fenetre);
        for (QWidget *p : {static_cast<QWidget *>(eleve), static_cast<QWidget *>(r1), static_cast<QWidget *>(r2)})
            colonne->addWidget(p);
        // The arguments run day, month, year: this is 1 March 2026. A pupil born on 03/04/2012 is
        // then 13 and one born on 01/01/2007 is 19, so the adult rule gives the same result on
        // whatever day the tests run.
        Clock::SetFixed(MakeDate(1, 3, 2026));
        // The blinking field is the one a check stops on.
        ancienClignotement = SetBlinkPause([this](QWidget *w, int) { clignotes.append(w); });
    }
    ~PreInscriptionIdentiteUi() override
    {
        // The hook is global and the installed lambda writes to this fixture's clignotes, so it
        // has to be taken out before the members are destroyed.
        SetBlinkPause(ancienClignotement);
        Clock::Reset();
        // Left to the unique_ptr members, the schools would be destroyed after this body, with
        // GlobalParams already restored. Resetting them here lets them go while the test's own
        // year is still in place.
        suivante.reset();
        courante.reset();
        GlobalParams = saved;
    }

    // A page filled as a secretary would, every required field given.
    void RemplitTout()
    {
        eleve->edNom->setText(QStringLiteral("Lambert"));
        eleve->edPrenom->setText(QStringLiteral("Zoé"));
        // The lists are set by row here and by text elsewhere, so a change in the order of the sex
        // or title rows changes what this helper fills in.
        eleve->cmbSexe->setCurrentIndex(2);
        eleve->cmbNationalite->setCurrentText(QStringLiteral("BELGIQUE"));
        eleve->edDateNaissance->setText(QStringLiteral("03/04/2012"));
        // The birthplace is set before the country because a known commune changes the country.
        // Namur is not among the two inserted communes, so FRANCE would survive either way, but
        // the order keeps the helper right for another town.
        eleve->edLocaliteNais->setText(QStringLiteral("Namur"));
        eleve->cmbPaysNais->setCurrentText(QStringLiteral("FRANCE"));
        r1->cmbTitre->setCurrentIndex(2);
        r1->edNom->setText(QStringLiteral("Lambert"));
        r1->edPrenom->setText(QStringLiteral("Anne"));
        r1->cmbQualite->setCurrentText(QStringLiteral("Mère"));
        r1->edRue->setText(QStringLiteral("Rue Basse 3"));
        r1->edCP->setText(QStringLiteral("5000"));
        // The second responsable is left untouched: his page has no required field until its mail
        // or SMS box is ticked. Tests that need a clean page call Efface first, since this helper
        // empties nothing.
        r1->edLocalite->setText(QStringLiteral("Namur"));
    }

    // Members are destroyed in reverse order, so fenetre and its pages go before etat, lecteur and
    // finally the data module. Keep fenetre below the objects its pages use.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams saved;
    std::unique_ptr<TEcole> courante;
    std::unique_ptr<TEcole> suivante;
    TEtatPreInscription etat;
    TLecteurEidDeTest lecteur;
    // Next requests in the order they came, true for enabled. A test should check that the list is
    // not empty before it reads the last entry.
    QList<bool> suivantActif;
    // Fields a check has blinked, oldest first. Tests that look at one check clear it just before,
    // because earlier PeutQuitter calls add to the same list.
    QList<QWidget *> clignotes;
    BlinkPause ancienClignotement;
    QWidget fenetre;
    // Non-owning pointers, null until the constructor body has built the pages inside fenetre.
    TPagePreInscriptionEleve *eleve = nullptr;
    TPagePreInscriptionResponsable1 *r1 = nullptr;
    TPagePreInscriptionResponsable2 *r2 = nullptr;
};

// Gives the texts of the boxes in the order they were shown. Comparing the whole list makes a test
// fail on a missing box, an extra one or a wrong order alike.
QStringList IdTextes(const ScriptedMessageResponder &boites)
{
    QStringList t;
    for (const MessageRequest &b : boites.Shown())
        t << b.text;
    return t;
}

TEST_F(PreInscriptionIdentiteUi, ReaderWarningsComeInOrderAndReadNothing)
{
    // Going down the rows, one more condition is met each time. In the first row software, reader
    // and card are all absent and yet one message is expected, which proves that the first missing
    // item hides the later ones.
    const struct
    {
        bool logiciel, lecteur, carte;
        const char *avertissement;
    } cas[] = {
        {false, false, false,
         "Le logiciel eID d'identité électronique ne semble pas installé sur votre PC.\r\nVeuillez installer ou "
         "mettre à jour votre logiciel via l'adresse https://eid.belgium.be"},
        {true, false, false, "Veuillez connecter votre lecteur de carte à l'ordinateur."},
        {true, true, false, "Veuillez insérer la carte d'identité dans le lecteur."},
    };
    for (const auto &c : cas) {
        lecteur.Logiciel = c.logiciel;
        lecteur.Lecteur = c.lecteur;
        lecteur.Carte = c.carte;
        // A card stays queued even in the rows that say none is inserted. A read takes a card from
        // this list, so a size still equal to 1 after the clicks shows that no page went on to
        // read.
        lecteur.Cartes = {IdCarte(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("01010112345"),
                                  QStringLiteral("01 JAN 2010"), QStringLiteral("M"))};
        for (QPushButton *bouton : {eleve->btnCarteIdentiteEleve, r1->btnCarteIdentite, r2->btnCarteIdentite}) {
            // A fresh responder for each button, so the count of one box belongs to that click and
            // not to the three together.
            ScriptedMessageResponder boites({MessageAnswer::Ok});
            bouton->click();
            // ASSERT rather than EXPECT, because the next lines index entry 0 of the list.
            ASSERT_EQ(boites.Shown().size(), 1) << c.avertissement;
            EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Warning);
            EXPECT_EQ(boites.Shown().at(0).text, QString::fromUtf8(c.avertissement));
        }
        EXPECT_EQ(lecteur.Cartes.size(), 1) << "a card was read after a warning";
        EXPECT_TRUE(eleve->edNom->text().isEmpty());
        EXPECT_TRUE(r1->edNom->text().isEmpty());
    }
    // No reader on the workstation: nothing said, nothing read.
    etat.Lecteur = nullptr;
    // No answer is scripted, since no box is expected once the reader pointer is null.
    ScriptedMessageResponder boites;
    eleve->btnCarteIdentiteEleve->click();
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(PreInscriptionIdentiteUi, PupilCardFillsTheIdentityPageAndDropsThePhotoFile)
{
    // The birth date has a French month abbreviation and two blanks before the year. The page has
    // to turn "03 AVR  2012" into 03/04/2012, so the parsing must accept the irregular spacing.
    lecteur.Cartes = {IdCarte(QStringLiteral("MERTENS"), QStringLiteral("Lucie Anne"), QStringLiteral("12040312345"),
                              QStringLiteral("03 AVR  2012"), QStringLiteral("F"), QStringLiteral("Bruxelles"))};
    ScriptedMessageResponder boites;
    // Calls the handler directly instead of clicking; the reader warnings test covers the wiring
    // of the button.
    eleve->btnCarteIdentiteEleveClick();
    EXPECT_TRUE(boites.Shown().isEmpty()) << IdTextes(boites).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(eleve->edNom->text(), QStringLiteral("MERTENS"));
    EXPECT_EQ(eleve->edPrenom->text(), QStringLiteral("Lucie Anne"));
    EXPECT_EQ(eleve->edNumNational->text(), QStringLiteral("12040312345"));
    EXPECT_EQ(eleve->cmbSexe->currentText(), QStringLiteral("Fille"));
    EXPECT_EQ(eleve->cmbNationalite->currentText(), QStringLiteral("BELGIQUE"));
    EXPECT_EQ(eleve->edDateNaissance->text(), QStringLiteral("03/04/2012"));
    EXPECT_EQ(eleve->edLocaliteNais->text(), QStringLiteral("Bruxelles"));
    // The card carries no country of birth. The value follows from Bruxelles being one of the
    // communes in LISTE_COMMUNE.
    EXPECT_EQ(eleve->cmbPaysNais->currentText(), QStringLiteral("BELGIQUE"));
    // The raw card is also kept in the shared state. That copy is what lets the responsable pages
    // refuse the pupil's card later.
    EXPECT_EQ(etat.CartePupille.value(kCarteNiss), QStringLiteral("12040312345"));
    // The photo is in the page and in what it stores, its file is gone.
    ASSERT_NE(eleve->imgPhoto->pixmap().isNull(), true);
    TDonneesInscription d;
    eleve->Stocke(d);
    // Stocke delivers the image itself and not a path, which matters because the reader's file has
    // been removed by then.
    EXPECT_EQ(d.Eleve.PhotoCarte.size(), QSize(108, 144));
    EXPECT_FALSE(QFile::exists(lecteur.DernierePhoto));
    // A minor pupil: the first responsable stays to be typed.
    EXPECT_TRUE(r1->edNom->text().isEmpty());
    // Born on 3 April 2012 and seen on 1 March 2026, the pupil is 13, so the card must not be
    // copied to the first responsable.
    EXPECT_FALSE(r1->EstMajeur());
}

TEST_F(PreInscriptionIdentiteUi, ResponsablesRefuseTheCardAlreadyRead)
{
    const QStringList pupille = IdCarte(QStringLiteral("MERTENS"), QStringLiteral("Lucie"),
                                        QStringLiteral("12040312345"), QStringLiteral("03 AVR 2012"),
                                        QStringLiteral("F"));
    const QStringList pere = IdCarte(QStringLiteral("MERTENS"), QStringLiteral("Paul"), QStringLiteral("80010112345"),
                                     QStringLiteral("01 JAN 1980"), QStringLiteral("M"));
    // This card gives the sex as "V" where the pupil's gives "F". The page has to take it as a
    // woman too: the last row expects title row 2, against row 1 for the father's "M".
    const QStringList mere = IdCarte(QStringLiteral("DUBOIS"), QStringLiteral("Julie"), QStringLiteral("82020212345"),
                                     QStringLiteral("02 FEB 1982"), QStringLiteral("V"));
    // The pupil's card goes first so that the state remembers it; without this read the two rows
    // that offer the pupil's card again would have nothing to be refused against.
    lecteur.Cartes = {pupille};
    eleve->btnCarteIdentiteEleveClick();
    const struct
    {
        int page;
        QStringList carte;
        const char *refus; // empty: the card fills the page
        const char *nom;
        int titre;
    } cas[] = {
        {1, pupille, "Veuillez retirer la carte d'identité de l'élève et insérer dans le lecteur celle du 1er "
                     "responsable.", "", 0},
        {1, pere, "", "MERTENS", 1},
        {2, pupille, "Veuillez retirer la carte d'identité de l'élève et insérer dans le lecteur celle du 2e "
                     "responsable.", "", 0},
        {2, pere, "Veuillez retirer la carte d'identité du 1er responsable et insérer dans le lecteur celle du 2e "
                  "responsable.", "", 0},
        {2, mere, "", "DUBOIS", 2},
    };
    // The rows form one sequence. The father's card accepted on page 1 in the second row is what
    // makes page 2 refuse it in the fourth, so the rows cannot be reordered or run alone.
    for (const auto &c : cas) {
        // The cast on the first branch gives the conditional a common base type; the two page
        // classes do not convert to each other.
        TPagePreInscriptionResponsable *page = c.page == 1 ? static_cast<TPagePreInscriptionResponsable *>(r1) : r2;
        // The page is emptied first, so an empty name after a refusal proves that the refused card
        // wrote nothing. Emptying page 2 leaves the card remembered for page 1 alone, or the
        // fourth row would be accepted.
        page->Efface();
        lecteur.Cartes = {c.carte};
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        page->btnCarteIdentiteClick();
        const QString refus = QString::fromUtf8(c.refus);
        // An accepted card must show no box at all, so the expected list is empty and not just
        // free of the refusal.
        EXPECT_EQ(IdTextes(boites), refus.isEmpty() ? QStringList() : QStringList{refus}) << c.page;
        EXPECT_EQ(page->edNom->text(), QString::fromUtf8(c.nom)) << c.page;
        EXPECT_EQ(page->cmbTitre->currentIndex(), c.titre) << c.page;
        if (refus.isEmpty()) {
            EXPECT_EQ(page->edPrenom->text(), c.carte.at(kCartePrenoms));
            EXPECT_EQ(page->edRue->text(), QStringLiteral("Rue Haute 12"));
            EXPECT_EQ(page->edCP->text(), QStringLiteral("4000"));
            // The locality rule follows the card's commune.
            EXPECT_EQ(page->cmbPays->currentText(), QStringLiteral("BELGIQUE"));
        }
    }
    // The cards remembered are the accepted ones. The father's refused read on page 2 has left no
    // trace, and the mother's number is the one stored there.
    EXPECT_EQ(etat.CarteResponsable1.value(kCarteNiss), QStringLiteral("80010112345"));
    EXPECT_EQ(etat.CarteResponsable2.value(kCarteNiss), QStringLiteral("82020212345"));
}

TEST_F(PreInscriptionIdentiteUi, AdultRuleFromTheEighteenthBirthdayOn)
{
    // The pupil is born on 15/06/2008. On 14 June 2026 he is 17, and on the 15th he turns 18 and
    // counts as an adult that same day. The same pages serve all four dates, which lets the last
    // row test the way back.
    const struct
    {
        TDateTime aujourdhui;
        bool majeur;
    } cas[] = {{MakeDate(14, 6, 2026), false},
               {MakeDate(15, 6, 2026), true},
               {MakeDate(16, 6, 2026), true},
               // Back to a minor: the adult page is reset.
               {MakeDate(1, 1, 2026), false}};
    RemplitTout();
    eleve->edNom->setText(QStringLiteral("Noël"));
    eleve->edPrenom->setText(QStringLiteral("Tom"));
    eleve->cmbSexe->setCurrentIndex(1);
    eleve->edDateNaissance->setText(QStringLiteral("15/06/2008"));
    for (const auto &c : cas) {
        Clock::SetFixed(c.aujourdhui);
        ScriptedMessageResponder boites;
        // On the adult dates a foreign name is planted first. Finding "Noël" afterwards shows that
        // the pupil's name overwrites what stood there, not merely that it fills an empty field.
        r1->edNom->setText(c.majeur ? QStringLiteral("Autre") : r1->edNom->text());
        // Leaving the pupil's page forward is what applies the adult rule here, so this call must
        // come before the checks on r1.
        const bool quitte = eleve->PeutQuitter(true);
        const QString quand = FormatDateShort(c.aujourdhui);
        EXPECT_EQ(r1->EstMajeur(), c.majeur) << quand.toStdString();
        EXPECT_EQ(r1->edNom->isReadOnly(), c.majeur) << quand.toStdString();
        EXPECT_EQ(r1->btnCarteIdentite->isHidden(), c.majeur) << quand.toStdString();
        EXPECT_EQ(r1->cmbQualite->isEnabled(), !c.majeur) << quand.toStdString();
        if (c.majeur) {
            EXPECT_TRUE(quitte);
            EXPECT_EQ(r1->edNom->text(), QStringLiteral("Noël"));
            EXPECT_EQ(r1->edPrenom->text(), QStringLiteral("Tom"));
            EXPECT_EQ(r1->cmbTitre->currentText(), QStringLiteral("Monsieur"));
            // RemplitTout had chosen "Mère". An adult is his own first responsable, so the
            // relation is emptied as well as disabled.
            EXPECT_TRUE(r1->cmbQualite->currentText().isEmpty());
            // The adult's page passes its required check without names typed.
            EXPECT_TRUE(r1->PeutQuitter(true));
        } else {
            // The colour tells the user that the name is asked for again, so it has to return
            // together with the editable field.
            EXPECT_EQ(ControlColour(r1->edNom).rgb(), RequiredColour().rgb());
        }
    }
    // The reset page asks its names again.
    EXPECT_TRUE(r1->edNom->text().isEmpty());
    ScriptedMessageResponder boites;
    // The earlier passes may have recorded fields, and entry 0 has to come from the check below.
    clignotes.clear();
    EXPECT_FALSE(r1->PeutQuitter(true));
    ASSERT_FALSE(clignotes.isEmpty());
    // The title "Monsieur" set by the adult rule is gone too: the check stops on the title, before
    // it reaches the empty name.
    EXPECT_EQ(clignotes.at(0), r1->cmbTitre);
}

TEST_F(PreInscriptionIdentiteUi, AdultPupilCardGivesTheFirstResponsableHisAddress)
{
    Clock::SetFixed(MakeDate(1, 3, 2026));
    // Born on 1 January 2007, the pupil is 19 on the fixed date.
    lecteur.Cartes = {IdCarte(QStringLiteral("PIRET"), QStringLiteral("Emma"), QStringLiteral("07010112345"),
                              QStringLiteral("01 JAN 2007"), QStringLiteral("F"))};
    // An address typed earlier must give way to the one on the card, so the street starts with a
    // different value.
    r1->edRue->setText(QStringLiteral("Ancienne rue 1"));
    // Reading the card is enough to apply the adult rule; no PeutQuitter call is needed as it is
    // when the birth date is typed.
    eleve->btnCarteIdentiteEleveClick();
    EXPECT_TRUE(r1->EstMajeur());
    // The title comes from the sex on the card: "F" gives Mademoiselle here, where the boy of the
    // birthday test gets Monsieur.
    EXPECT_EQ(r1->cmbTitre->currentText(), QStringLiteral("Mademoiselle"));
    EXPECT_EQ(r1->edNom->text(), QStringLiteral("PIRET"));
    EXPECT_EQ(r1->edRue->text(), QStringLiteral("Rue Haute 12"));
    EXPECT_EQ(r1->edCP->text(), QStringLiteral("4000"));
    EXPECT_EQ(r1->edLocalite->text(), QStringLiteral("Liège"));
}

TEST_F(PreInscriptionIdentiteUi, BelgianCommuneSetsTheCountry)
{
    // The rows pair a locality field with its own country list on the three pages. "liège" shows
    // that the match ignores case, while Lille, Paris and Maastricht show that an unknown town
    // leaves the country alone.
    const struct
    {
        QLineEdit *localite;
        QComboBox *pays;
        const char *texte;
        const char *attendu;
    } cas[] = {
        {eleve->edLocaliteNais, eleve->cmbPaysNais, "Liège", "BELGIQUE"},
        {eleve->edLocaliteNais, eleve->cmbPaysNais, "liège", "BELGIQUE"},
        {eleve->edLocaliteNais, eleve->cmbPaysNais, "Lille", "FRANCE"},
        {r1->edLocalite, r1->cmbPays, "Bruxelles", "BELGIQUE"},
        {r1->edLocalite, r1->cmbPays, "Paris", "FRANCE"},
        {r2->edLocalite, r2->cmbPays, "Bruxelles", "BELGIQUE"},
        {r2->edLocalite, r2->cmbPays, "Maastricht", "FRANCE"},
    };
    for (const auto &c : cas) {
        // Clearing first guarantees a real change of text: QLineEdit emits no textChanged when the
        // same text is set again. The country is put on FRANCE after the clearing, so BELGIQUE can
        // come from nothing but the locality set next.
        c.localite->clear();
        c.pays->setCurrentText(QStringLiteral("FRANCE"));
        c.localite->setText(QString::fromUtf8(c.texte));
        EXPECT_EQ(c.pays->currentText(), QString::fromUtf8(c.attendu)) << c.texte;
    }
}

TEST_F(PreInscriptionIdentiteUi, FoundPupilAcceptedFillsThePagesAndIsReused)
{
    const int id = school.studentIds.at(3);
    // Stored with dots and a dash, while the test types the plain digits. "09.05.07-123.45" and
    // 09050712345 must be recognised as the same number.
    IdExec(QStringLiteral("UPDATE ELEVES SET NISS = :n WHERE ELEVE_ID = ") + QString::number(id),
           {{QStringLiteral("n"), QStringLiteral("09.05.07-123.45")}});
    IdExec(QStringLiteral("UPDATE ADRESSE SET NOM_RESP = :n, PRENOM_RESP = :p, QUALITE_RESP = :q, "
                          "RESPONSABLE1_CIVILITE = 0, RESPONSABLE2_NOM = :r WHERE ELEVE_ID = ") +
               QString::number(id),
           {{QStringLiteral("n"), QStringLiteral("Parent")},
            {QStringLiteral("p"), QStringLiteral("Jeanne")},
            {QStringLiteral("q"), QStringLiteral("Mère")},
            {QStringLiteral("r"), QStringLiteral("Second")}});
    // The expected name and matricule are read from the school itself, so the test does not depend
    // on the names the demo fixture gives. The pointer still belongs to courante.
    TEleve *connu = courante->GetEleveById(id);
    ASSERT_NE(connu, nullptr);
    QString vu;
    // Installed before the number is typed, because the search opens its dialog from inside
    // setText. The reference form of dynamic_cast throws if another dialog appears, so a wrong
    // window cannot pass unnoticed.
    ScopedModalHandler reponse([&](QDialog &d) {
        auto &dialogue = dynamic_cast<TFrmEleveTrouve &>(d);
        vu = dialogue.lblNom->text();
        dialogue.btnEnvoi->click();
        return d.result();
    });
    ScriptedMessageResponder boites;
    eleve->edNumNational->setText(QStringLiteral("09050712345"));
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_EQ(vu, connu->NOM);
    EXPECT_EQ(etat.EleveReutiliseId, id);
    EXPECT_EQ(etat.MatriculeReutilise, connu->GetMatricule());
    EXPECT_EQ(eleve->edNom->text(), connu->NOM);
    // Loading the found pupil keeps the number as typed and does not bring in the punctuation from
    // the database.
    EXPECT_EQ(eleve->edNumNational->text(), QStringLiteral("09050712345"));
    EXPECT_EQ(r1->edNom->text(), QStringLiteral("Parent"));
    // The row stores civility 0 and the page shows Madame, so the database's code is not the row
    // number of the title list.
    EXPECT_EQ(r1->cmbTitre->currentText(), QStringLiteral("Madame"));
    EXPECT_EQ(r2->edNom->text(), QStringLiteral("Second"));
    // QList::value returns the default for an index outside the list. With no recorded request the
    // index is -1 and the result false, so the test fails cleanly instead of reading past the
    // list.
    EXPECT_EQ(suivantActif.value(suivantActif.size() - 1, false), true);
}

TEST_F(PreInscriptionIdentiteUi, FoundPupilRefusedBlocksNextUntilTheNumberChanges)
{
    const int id = school.studentIds.at(4);
    IdExec(QStringLiteral("UPDATE ELEVES SET NISS = :n WHERE ELEVE_ID = ") + QString::number(id),
           {{QStringLiteral("n"), QStringLiteral("10020312345")}});
    // Counts the dialogs opened. The later steps compare it with 1 to prove that ten characters,
    // or an invalid number, start no new search.
    int montres = 0;
    ScopedModalHandler reponse([&](QDialog &d) {
        ++montres;
        dynamic_cast<TFrmEleveTrouve &>(d).btnAnnuler->click();
        return d.result();
    });
    ScriptedMessageResponder boites;
    eleve->edNumNational->setText(QStringLiteral("10020312345"));
    EXPECT_EQ(montres, 1);
    // -1 stands for no pupil reused, which is what a refusal has to leave behind.
    EXPECT_EQ(etat.EleveReutiliseId, -1);
    ASSERT_FALSE(suivantActif.isEmpty());
    EXPECT_FALSE(suivantActif.last());
    EXPECT_TRUE(eleve->edNom->text().isEmpty());
    // Another number frees Next.
    eleve->edNumNational->setText(QStringLiteral("1002031234"));
    // The new text is one digit short. It cannot match the refused pupil, so Next is enabled again
    // and the dialog count stays at 1.
    EXPECT_TRUE(suivantActif.last());
    EXPECT_EQ(montres, 1);
    // The button asks for a number of eleven characters first.
    const struct
    {
        const char *niss;
        const char *message;
    } cas[] = {{"", "Veuillez introduire un numéro de registre national."},
               {"1002031", "Le numéro de registre national semble incorrect."}};
    // Neither text has the eleven characters, and an empty field gets its own message rather than
    // the one for a wrong number. Neither row opens the dialog.
    for (const auto &c : cas) {
        ScriptedMessageResponder bouton({MessageAnswer::Ok});
        eleve->edNumNational->setText(QString::fromUtf8(c.niss));
        eleve->btnValidationActiviteClick();
        EXPECT_EQ(IdTextes(bouton), QStringList{QString::fromUtf8(c.message)}) << c.niss;
    }
    EXPECT_EQ(montres, 1);
}

TEST_F(PreInscriptionIdentiteUi, CardOfAKnownPupilIsLookedUpDuringAnAdditionOnly)
{
    const int id = school.studentIds.at(6);
    IdExec(QStringLiteral("UPDATE ELEVES SET NISS = :n WHERE ELEVE_ID = ") + QString::number(id),
           {{QStringLiteral("n"), QStringLiteral("11111112345")}});
    // The same known card is read under three operations. An addition opens the dialog, an
    // addition in the current year shows a box instead, and a modification does neither.
    const struct
    {
        TOperationPreInscription operation;
        int montres;
    } cas[] = {{TOperationPreInscription::Ajout, 1},
               {TOperationPreInscription::AjoutEnCours, 0}, // already in the current year: warned instead
               {TOperationPreInscription::Modification, 0}};
    for (const auto &c : cas) {
        // Without this the number of the previous pass would still be in the field, and the page
        // would not start from the same point for each operation.
        eleve->Efface();
        etat.Operation = c.operation;
        int montres = 0;
        ScopedModalHandler reponse([&](QDialog &d) {
            ++montres;
            dynamic_cast<TFrmEleveTrouve &>(d).btnAnnuler->click();
            return d.result();
        });
        // The name CONNU is the test's own and not the one in the database, so finding it
        // afterwards proves that a declined dialog did not replace the card's texts.
        lecteur.Cartes = {IdCarte(QStringLiteral("CONNU"), QStringLiteral("Léa"), QStringLiteral("11111112345"),
                                  QStringLiteral("01 JAN 2011"), QStringLiteral("F"))};
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        eleve->btnCarteIdentiteEleveClick();
        EXPECT_EQ(montres, c.montres) << static_cast<int>(c.operation);
        EXPECT_EQ(boites.Shown().size(), c.operation == TOperationPreInscription::AjoutEnCours ? 1 : 0);
        // The card's own texts stay in the page.
        EXPECT_EQ(eleve->edNom->text(), QStringLiteral("CONNU"));
    }
}

TEST_F(PreInscriptionIdentiteUi, RequiredChecksStopOnTheFirstEmptyFieldOfEachPage)
{
    // Each row names the field that will be emptied and the page whose check must stop on it. For
    // the second responsable the mail and SMS fields appear because their tick boxes are set in
    // the loop.
    const struct
    {
        TPagePreInscription *page;
        QWidget *champ;
    } cas[] = {
        {eleve, eleve->edNom},          {eleve, eleve->cmbSexe},        {eleve, eleve->cmbNationalite},
        {eleve, eleve->edDateNaissance}, {eleve, eleve->edLocaliteNais}, {eleve, eleve->cmbPaysNais},
        {r1, r1->cmbTitre},             {r1, r1->edNom},                {r1, r1->edPrenom},
        {r1, r1->cmbQualite},           {r1, r1->edRue},                {r1, r1->edCP},
        {r1, r1->edLocalite},           {r2, r2->edMail},               {r2, r2->cmbSms},
    };
    for (const auto &c : cas) {
        // The previous row left a field empty or a box ticked. Emptying the three pages before
        // refilling them means that a row fails on its own field and not on a leftover.
        eleve->Efface();
        r1->Efface();
        r2->Efface();
        RemplitTout();
        // The boxes are ticked before the field is emptied, so whatever ticking does to the field,
        // it is blank when the check runs.
        if (c.champ == r2->edMail)
            r2->cbMail->click();
        if (c.champ == r2->cmbSms)
            r2->cbSms->click();
        if (auto *e = qobject_cast<QLineEdit *>(c.champ))
            e->clear();
        else
            static_cast<QComboBox *>(c.champ)->setCurrentIndex(-1);
        clignotes.clear();
        ScriptedMessageResponder boites({MessageAnswer::Ok, MessageAnswer::Ok});
        EXPECT_FALSE(c.page->PeutQuitter(true)) << c.champ->objectName().toStdString();
        // The list must hold exactly this field: a check that went on to blink later ones would
        // fail as well.
        EXPECT_EQ(clignotes, QList<QWidget *>{c.champ}) << c.champ->objectName().toStdString();
        // Going back is always allowed.
        EXPECT_TRUE(c.page->PeutQuitter(false));
    }
}

TEST_F(PreInscriptionIdentiteUi, BirthDateAndNationalNumberAreCheckedOnEveryPage)
{
    const QString date = QStringLiteral("La date de naissance est incorrecte. Veuillez utiliser le format suivant : "
                                        "JJ/MM/AAAA");
    const QString niss = QStringLiteral("Le numéro de registre national semble incorrect.");
    // Three kinds of error: a day that does not exist (31/02/2012), a number with ten digits
    // instead of eleven, and both together. The last row fixes that both messages appear, date
    // first.
    const struct
    {
        const char *naissance;
        const char *niss;
        QStringList messages;
    } cas[] = {{"03/04/2012", "", {}},
               {"03/04/2012", "12040312345", {}},
               {"31/02/2012", "", {date}},
               {"03/04/2012", "1204031234", {niss}},
               {"3 avril", "120403", {date, niss}}};
    // The fields under test are on the pupil's page, yet each of the three pages must refuse to go
    // forward with the same messages. RemplitTout satisfies the required checks, so the refusal
    // can come from these two fields alone.
    for (TPagePreInscription *page : {static_cast<TPagePreInscription *>(eleve), static_cast<TPagePreInscription *>(r1),
                                      static_cast<TPagePreInscription *>(r2)})
        for (const auto &c : cas) {
            RemplitTout();
            eleve->edDateNaissance->setText(QString::fromUtf8(c.naissance));
            etat.Operation = TOperationPreInscription::Modification; // no search while typing
            eleve->edNumNational->setText(QString::fromUtf8(c.niss));
            ScriptedMessageResponder boites({MessageAnswer::Ok, MessageAnswer::Ok});
            EXPECT_EQ(page->PeutQuitter(true), c.messages.isEmpty()) << c.naissance << " " << c.niss;
            EXPECT_EQ(IdTextes(boites), c.messages) << page->objectName().toStdString() << " " << c.naissance;
        }
}

TEST_F(PreInscriptionIdentiteUi, PagesStoreAndLoadTheSameRecord)
{
    TDonneesInscription d;
    // These initialisers are positional. A member inserted in the middle of the record would shift
    // the values after it, and two neighbours of the same type would be swapped without an error
    // from the compiler.
    d.Eleve = {QStringLiteral("Lambert"), QStringLiteral("Zoé"), QStringLiteral("12040312345"), QStringLiteral("F"),
               QStringLiteral("FR"), QStringLiteral("03/04/2012"), MakeDate(3, 4, 2012), QStringLiteral("Lille"),
               QStringLiteral("FR"), QImage()};
    d.Responsable1 = {2,
                      QStringLiteral("Lambert"),
                      QStringLiteral("Anne"),
                      QStringLiteral("Mère"),
                      QStringLiteral("081111111"),
                      QStringLiteral("0477222222"),
                      QStringLiteral("Rue Basse 3"),
                      QStringLiteral("5000"),
                      QStringLiteral("Namur"),
                      QStringLiteral("BE"),
                      true,
                      QStringLiteral("anne@exemple.be"),
                      true,
                      QStringLiteral("0477222222")};
    // The second telephone is left empty on purpose, so that the SMS list ends up with a single
    // number.
    d.Responsable2 = {1,
                      QStringLiteral("Lambert"),
                      QStringLiteral("Marc"),
                      QStringLiteral("Père"),
                      QStringLiteral("081333333"),
                      QString(),
                      QStringLiteral("Grand-Place 1"),
                      QStringLiteral("7000"),
                      QStringLiteral("Mons"),
                      QStringLiteral("NL"),
                      false,
                      QString(),
                      true,
                      QStringLiteral("081333333")};
    // Loading puts eleven digits in the national number field; outside an addition that does not
    // open the search dialog.
    etat.Operation = TOperationPreInscription::Modification;
    for (TPagePreInscription *p : {static_cast<TPagePreInscription *>(eleve), static_cast<TPagePreInscription *>(r1),
                                   static_cast<TPagePreInscription *>(r2)})
        p->Charge(d);
    // Starts blank, so a field that a page forgets to store differs from the loaded record.
    TDonneesInscription lu;
    for (TPagePreInscription *p : {static_cast<TPagePreInscription *>(eleve), static_cast<TPagePreInscription *>(r1),
                                   static_cast<TPagePreInscription *>(r2)})
        p->Stocke(lu);
    EXPECT_EQ(lu.Eleve.Nom, d.Eleve.Nom);
    EXPECT_EQ(lu.Eleve.Prenom, d.Eleve.Prenom);
    EXPECT_EQ(lu.Eleve.Niss, d.Eleve.Niss);
    EXPECT_EQ(lu.Eleve.Sexe, d.Eleve.Sexe);
    EXPECT_EQ(lu.Eleve.CodeNationalite, d.Eleve.CodeNationalite);
    EXPECT_EQ(lu.Eleve.NaissanceTexte, d.Eleve.NaissanceTexte);
    EXPECT_EQ(lu.Eleve.Naissance, d.Eleve.Naissance);
    EXPECT_EQ(lu.Eleve.LieuNaissance, d.Eleve.LieuNaissance);
    EXPECT_EQ(lu.Eleve.CodePaysNaissance, d.Eleve.CodePaysNaissance);
    // Pairs of pointers let one block compare both responsables: a is the record that was loaded
    // and b the one that was stored.
    for (const auto &[a, b] : {std::pair{&d.Responsable1, &lu.Responsable1}, std::pair{&d.Responsable2, &lu.Responsable2}}) {
        EXPECT_EQ(b->Civilite, a->Civilite);
        EXPECT_EQ(b->Nom, a->Nom);
        EXPECT_EQ(b->Prenom, a->Prenom);
        EXPECT_EQ(b->Qualite, a->Qualite);
        EXPECT_EQ(b->Telephone1, a->Telephone1);
        EXPECT_EQ(b->Telephone2, a->Telephone2);
        EXPECT_EQ(b->Rue, a->Rue);
        EXPECT_EQ(b->CodePostal, a->CodePostal);
        EXPECT_EQ(b->Localite, a->Localite);
        EXPECT_EQ(b->CodePays, a->CodePays);
        EXPECT_EQ(b->AvertirMail, a->AvertirMail);
        EXPECT_EQ(b->Mail, a->Mail);
        EXPECT_EQ(b->AvertirSms, a->AvertirSms);
        EXPECT_EQ(b->Sms, a->Sms);
    }
    // The second responsable's SMS list is his two phones, the non-blank ones.
    EXPECT_EQ(r2->cmbSms->count(), 1);
    // Emptied pages store an empty record.
    for (TPagePreInscription *p : {static_cast<TPagePreInscription *>(eleve), static_cast<TPagePreInscription *>(r1),
                                   static_cast<TPagePreInscription *>(r2)})
        p->Efface();
    // A new record shows that the emptied pages produce blank values themselves; reusing lu would
    // mix in the earlier ones.
    TDonneesInscription vide;
    r1->Stocke(vide);
    eleve->Stocke(vide);
    EXPECT_TRUE(vide.Eleve.Nom.isEmpty());
    EXPECT_TRUE(vide.Eleve.CodeNationalite.isEmpty());
    EXPECT_EQ(vide.Responsable1.Civilite, 0);
    EXPECT_FALSE(vide.Responsable1.AvertirMail);
    // The address field follows its tick box, so emptying the page must disable it and not just
    // clear it.
    EXPECT_FALSE(r1->edMail->isEnabled());
}

TEST_F(PreInscriptionIdentiteUi, SameAsFirstResponsableCopiesAndClearsTheAddress)
{
    RemplitTout();
    // Set after RemplitTout, so the country differs from the list's first row. That makes the
    // copy, and later the return to row 0, visible.
    r1->cmbPays->setCurrentText(QStringLiteral("FRANCE"));
    r2->cbIdem->click();
    EXPECT_EQ(r2->edRue->text(), QStringLiteral("Rue Basse 3"));
    EXPECT_EQ(r2->edCP->text(), QStringLiteral("5000"));
    EXPECT_EQ(r2->edLocalite->text(), QStringLiteral("Namur"));
    EXPECT_EQ(r2->cmbPays->currentText(), QStringLiteral("FRANCE"));
    // The second click unticks the box. The copied address is removed rather than left for
    // editing, and the country returns to its first row.
    r2->cbIdem->click();
    EXPECT_TRUE(r2->edRue->text().isEmpty());
    EXPECT_TRUE(r2->edLocalite->text().isEmpty());
    EXPECT_EQ(r2->cmbPays->currentIndex(), 0);
}

TEST_F(PreInscriptionIdentiteUi, ScreenshotOfTheIdentityPageFromTheCard)
{
    lecteur.Cartes = {IdCarte(QStringLiteral("MERTENS"), QStringLiteral("Lucie Anne"), QStringLiteral("12040312345"),
                              QStringLiteral("03 AVR 2012"), QStringLiteral("F"), QStringLiteral("Bruxelles"))};
    eleve->btnCarteIdentiteEleveClick();
    eleve->resize(640, 360);
    // Handles the events still pending after the resize, so the picture is taken of a page that
    // has settled.
    QCoreApplication::processEvents();
    // The directory comes from the build as a string literal, which QStringLiteral requires.
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // mkpath also succeeds when the directory is already there, so repeated runs pass.
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString fichier = dossier + QStringLiteral("/preinscription-identite.png");
    // grab renders the widget without it being shown on a screen.
    ASSERT_TRUE(eleve->grab().save(fichier));
    EXPECT_GT(QFileInfo(fichier).size(), 0);
}

} // namespace
