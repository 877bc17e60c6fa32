// The documents' writers refuse, writing nothing, a user without the change
// right, and write for the others (the documents belong to no module); an
// edit of a text or of the card never overwrites another workstation's change.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "documents/CardModel.h"
#include "documents/Class_DocUsers.h"
#include "documents/Class_Etiquettes.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/Class_Repports.h"
#include "documents/DocumentsSchema.h"
#include "documents/ModelesDocumentsQuio.h"
#include "documents/tests/CardsFixture.h"
#include "platform/DbError.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Reads one value as text, so that a row count and a document's content can be compared by the
// same code before and after a write.
QString ValeurDocument(const QString &sql)
{
    return FirstValue(sql).toString();
}

// Starts each test with one saved document and one saved list, whose identifiers the tests use to
// find them again. Both are saved in the constructor, before a test opens a session with
// restricted rights.
class DroitsDocuments : public ::testing::Test
{
public:
    DroitsDocuments()
    {
        RegisterDocumentsSchema();
        env = std::make_unique<TestDataModule>();
        TDocUsers docs;
        auto *d = new TDocUser;
        d->Libelle = QStringLiteral("Convocation");
        docs.Add(d);
        docs.Save();
        // The identifier is read after Save, while the list that received the object is still in
        // scope.
        docId = d->Id;
        TRepports listes;
        auto *r = new TRepport;
        r->Nom = QStringLiteral("Liste des élèves");
        listes.Add(r);
        listes.Save();
        listeId = r->Id;
    }

    std::unique_ptr<TestDataModule> env;
    int docId = 0;
    int listeId = 0;
    // Set by the `prepare` of the deletion path and read by its `ecrit`; 0 until then.
    int aSupprimer = 0;
};

// One write path: `ecrit` changes what `lit` reads; `prepare`, when given,
// runs before, as the program.
struct TCheminDocument
{
    const char *nom;
    // `n` differs at each call, so a text written twice to the same row still differs from the
    // previous one: "Texte 2" after "Texte 1".
    std::function<void(DroitsDocuments &, int n)> ecrit;
    // A COUNT where the path adds or removes a row, the content itself where it rewrites a row in
    // place, since a count would not move there.
    QString lit;
    std::function<void(DroitsDocuments &)> prepare = {};
};

struct AccesDocuments : DroitsDocuments
{
    // Built inside the test, once the fixture has its identifiers: they are put into the SQL as
    // numbers here, while the lambdas get the fixture as a parameter and read theirs when they
    // run.
    QList<TCheminDocument> Chemins() const
    {
        const QString doc = QString::number(docId);
        const QString liste = QString::number(listeId);
        return {
            {"modèle de document",
             [](DroitsDocuments &, int n) {
                 TModelesDocuments modeles;
                 auto *m = new TModeleDocument;
                 m->Libelle = QStringLiteral("Modèle %1").arg(n);
                 modeles.AddModele(m);
                 modeles.Save();
             },
             QStringLiteral("SELECT COUNT(*) FROM MODELES_DOCUMENTS")},
            {"document de l'utilisateur",
             [](DroitsDocuments &, int n) {
                 TDocUsers docs;
                 auto *d = new TDocUser;
                 d->Libelle = QStringLiteral("Document %1").arg(n);
                 docs.Add(d);
                 docs.Save();
             },
             QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_USER")},
            {"texte d'un document",
             [](DroitsDocuments &db, int n) {
                 // The temporary TDocUsers lasts until the end of the full expression, so the
                 // document found in it is used while its list still exists.
                 TDocUsers().FindById(db.docId)->SaveContent(QByteArray("{\\rtf1 Texte ") +
                                                             QByteArray::number(n) + '}');
             },
             QStringLiteral("SELECT CONTENU FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = ") + doc},
            {"texte édité d'un document",
             [](DroitsDocuments &db, int n) {
                 TDocUsers docs;
                 TDocUser *d = docs.FindById(db.docId);
                 // The content just read is passed as the text shown, so no conflict can arise and
                 // the user's right alone decides the outcome.
                 d->SaveEditedContent(d->GetContent(),
                                      QByteArray("{\\rtf1 Edition ") + QByteArray::number(n) + '}');
             },
             QStringLiteral("SELECT CONTENU FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = ") + doc},
            {"format d'étiquettes",
             [](DroitsDocuments &, int n) {
                 TEtiquettes formats;
                 auto *e = new TEtiquette;
                 e->Nom = QStringLiteral("Format %1").arg(n);
                 formats.AddEtiquette(e);
                 formats.Save();
             },
             QStringLiteral("SELECT COUNT(*) FROM ETIQUETTES")},
            {"liste enregistrée",
             [](DroitsDocuments &, int n) {
                 TRepports listes;
                 auto *r = new TRepport;
                 r->Nom = QStringLiteral("Liste %1").arg(n);
                 listes.Add(r);
                 listes.Save();
             },
             QStringLiteral("SELECT COUNT(*) FROM REPPORT")},
            {"colonne d'une liste",
             [](DroitsDocuments &db, int n) {
                 TRepports listes;
                 // The list object stays in a named variable because the columns are reached
                 // through one of its items.
                 TRepportItems *colonnes = listes.FindById(db.listeId)->GetItems();
                 auto *c = new TRepportItem;
                 c->CodeDocument = 1;
                 c->Titre = QStringLiteral("Colonne %1").arg(n);
                 colonnes->Add(c);
                 colonnes->Save();
             },
             QStringLiteral("SELECT COUNT(*) FROM REPPORT_ITEM WHERE PARENT_REPPORT_ID = ") + liste},
            {"liste supprimée",
             [](DroitsDocuments &db, int) {
                 TRepports listes;
                 // No Save follows: the row count read just after must already have dropped
                 // through Delete itself.
                 listes.Delete(listes.FindById(db.aSupprimer));
             },
             QStringLiteral("SELECT COUNT(*) FROM REPPORT"),
             [](DroitsDocuments &db) {
                 // Adds a list for this user to delete. It runs before the reference count is
                 // taken, so a permitted deletion lowers that count by one and a refused one
                 // leaves it as it was.
                 TRepports listes;
                 auto *r = new TRepport;
                 r->Nom = QStringLiteral("A supprimer");
                 listes.Add(r);
                 listes.Save();
                 db.aSupprimer = r->Id;
             }},
            {"mise en page du programme",
             [](DroitsDocuments &, int n) {
                 TModelesDocumentsQuio pages;
                 auto *p = new TModeleModeleDocumentQuio;
                 p->Libelle = QStringLiteral("Mise en page %1").arg(n);
                 pages.Add(p);
                 pages.Save();
             },
             QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_QUIO")},
        };
    }
};

} // namespace

// Crosses the write paths with the users. The database is shared by all the rounds and permitted
// writes pile up in it, so each check compares with the value read just before the write, not with
// a fixed number.
TEST_F(AccesDocuments, EachWriterAsksForTheChangeRightOnly)
{
    // Counts on across paths and users without a reset, which keeps the labels and texts distinct.
    int n = 0;
    for (const TCheminDocument &c : Chemins())
        for (const TUtilisateurDroits &u : UtilisateursDroits()) {
            SCOPED_TRACE(std::string(c.nom) + " / " + u.nom);
            // Runs before the user's session opens, so a user without the right does not stop the
            // preparation.
            if (c.prepare)
                c.prepare(*this);
            const QString avant = ValeurDocument(c.lit);
            const bool refuse = RefuseAttendu(u.manque, {});
            // Local to the loop's body: it covers the write and the reading back, and ends before
            // the next round's preparation.
            SessionDroits session(u.user);
            if (refuse) {
                try {
                    c.ecrit(*this, ++n);
                    // Reached when the write did not throw; without it a missing refusal could
                    // pass unnoticed wherever the value read happens to stay the same.
                    ADD_FAILURE() << "written";
                } catch (const EDroitRefuse &e) {
                    EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
                }
                // The exception alone is not enough: a writer that stored something before it
                // refused would be caught here.
                EXPECT_EQ(ValeurDocument(c.lit), avant);
            } else {
                EXPECT_NO_THROW(c.ecrit(*this, ++n));
                EXPECT_NE(ValeurDocument(c.lit), avant);
            }
        }
}

// The user's text is written only over the text he was shown.
TEST_F(DroitsDocuments, AnEditedTextNeverOverwritesAnotherWorkstationsText)
{
    // The three cases differ in what the row holds at the moment of the save: the text shown, a
    // different text, or the very text the user is about to write. The last is no conflict, since
    // nothing of the other workstation would be lost.
    const struct
    {
        const char *nom;
        const char *entreDeux; // another workstation's text, written meanwhile; null: none
        bool refuse;
        // The content expected in the row at the end, whether the save was accepted or refused.
        const char *garde;
    } cas[] = {
        {"personne entre-temps", nullptr, false, "{\\rtf1 Mien}"},
        {"un autre texte entre-temps", "{\\rtf1 Autre}", true, "{\\rtf1 Autre}"},
        {"le même texte entre-temps", "{\\rtf1 Mien}", false, "{\\rtf1 Mien}"},
    };
    const QString lit =
        QStringLiteral("SELECT CONTENU FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = %1").arg(docId);
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        TDocUsers docs;
        TDocUser *d = docs.FindById(docId);
        // Brings the row back to a known text, whatever the previous case left in it.
        d->SaveContent("{\\rtf1 Initial}");
        // Taken before the other workstation's write: this is the text SaveEditedContent has to
        // compare with the row.
        const QByteArray affiche = d->GetContent();
        if (c.entreDeux)
            ExecSql(QStringLiteral("UPDATE DOCUMENT_USER SET CONTENU = '%1' WHERE DOCUMENT_USER_ID = %2")
                        .arg(QLatin1String(c.entreDeux))
                        .arg(docId));
        // A user with all the rights, so that a refusal can come from the changed text and not
        // from a missing right.
        SessionDroits session(UtilisateurTousDroits());
        if (c.refuse) {
            try {
                d->SaveEditedContent(affiche, "{\\rtf1 Mien}");
                ADD_FAILURE() << "written";
            } catch (const EDatabaseError &e) {
                // The kind tells a changed row from other database errors, and the message must
                // name the document by its label.
                EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged);
                EXPECT_TRUE(e.Message().contains(QStringLiteral("Document « Convocation »")))
                    << e.Message().toStdString();
            }
        } else {
            EXPECT_NO_THROW(d->SaveEditedContent(affiche, "{\\rtf1 Mien}"));
        }
        // Second case: the row goes from Initial to Autre, the save of Mien is refused, and Autre
        // must remain.
        EXPECT_EQ(ValeurDocument(lit), QLatin1String(c.garde));
    }
    // A document whose row went is not recreated.
    TDocUsers docs;
    // Found before the row is deleted, so the object outlives its row as on a workstation where
    // the document is still open.
    TDocUser *d = docs.FindById(docId);
    ExecSql(QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = %1").arg(docId));
    EXPECT_THROW(d->SaveEditedContent(QByteArray(), "{\\rtf1 Mien}"), EDistributor);
    // The count shows that the failed save did not fall back on an insertion.
    EXPECT_EQ(
        ValeurDocument(
            QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = %1").arg(docId)),
        QStringLiteral("0"));
}

namespace {

// The card as the designer loads it.
TCardLayoutShown CarteAffichee()
{
    // Holds the values read from the database; SaveCardLayout later gets it as the reference that
    // tells what the user changed and what another workstation changed.
    TCardLayoutShown shown;
    TDatabase &db = *DataModule1->DBItm;
    const TInfoComposant carte = LoadCardComponent(db, 0, QStringLiteral("CARTE"));
    shown.cardWidth = carte.Largeur;
    shown.cardHeight = carte.Hauteur;
    // NOM comes first: the tests take `components.front()` as the name's component.
    for (const char *code : {"NOM", "PHOTO"})
        shown.components.push_back({QLatin1String(code), LoadCardComponent(db, 0, QLatin1String(code))});
    ReadCardSettingsShown(db, shown);
    return shown;
}

} // namespace

using DroitsCarte = CardsDb;

TEST_F(DroitsCarte, TheCardLayoutAsksForTheChangeRightOnly)
{
    // Raised once per user, so the first one writes position 11, the next 12, and a value left by
    // an earlier user cannot pass for this one's.
    int n = 10;
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        SCOPED_TRACE(u.nom);
        // Loaded again for each user, because a permitted save has moved the card's values and an
        // old copy would look like a conflict.
        TCardLayoutShown shown = CarteAffichee();
        // A copy: moving it leaves `shown` with the position that was loaded.
        TCardComponentSave nom = shown.components.front();
        nom.info.PosX = ++n;
        const int avant = CardColumn("NOM", "COMPO_POSX").toInt();
        const QString formatAvant =
            Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'FRMT_CARTE'")).toString();
        // The first setting is the one read back under FRMT_CARTE. A single save thus touches the
        // card's size, a component and a parameter, and a refusal must leave the position and the
        // parameter as they were.
        const TCardSettingsChange reglages{QString::number(n), {}};
        SessionDroits session(u.user);
        if (RefuseAttendu(u.manque, {})) {
            EXPECT_THROW(
                SaveCardLayout(Db(), 0, shown.cardWidth + 1, shown.cardHeight, {nom}, reglages, shown),
                EDroitRefuse);
            EXPECT_EQ(CardColumn("NOM", "COMPO_POSX").toInt(), avant);
            EXPECT_EQ(
                Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'FRMT_CARTE'")).toString(),
                formatAvant);
        } else {
            EXPECT_NO_THROW(
                SaveCardLayout(Db(), 0, shown.cardWidth + 1, shown.cardHeight, {nom}, reglages, shown));
            EXPECT_EQ(CardColumn("NOM", "COMPO_POSX").toInt(), n);
            EXPECT_EQ(
                Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'FRMT_CARTE'")).toString(),
                QString::number(n));
        }
    }
}

// Between the designer's load and its save another workstation changed one
// value: the save keeps it, and refuses when the user changed it too.
TEST_F(DroitsCarte, TheDesignersSaveKeepsAnotherWorkstationsChange)
{
    const struct
    {
        const char *nom;
        const char *autre;   // the other workstation's statement
        bool memeValeur;     // the user changes that value too
        const char *conflit; // the field named; null: saved
        // Null when the value lies in the CARTE row instead; the last check then reads its
        // COMPO_LARG.
        const char *colonne; // the other's value, read back in CARTE (NOM)
        int garde;
    } cas[] = {
        {"une autre valeur du nom", "UPDATE CARTE SET FONT_SIZE = 31 WHERE CODE = 'NOM'", false, nullptr,
         "FONT_SIZE", 31},
        {"la même valeur du nom", "UPDATE CARTE SET COMPO_POSX = 7 WHERE CODE = 'NOM'", true,
         "NOM (position horizontale)", "COMPO_POSX", 7},
        {"la taille de la carte", "UPDATE CARTE SET COMPO_LARG = 77 WHERE CODE = 'CARTE'", true,
         "CARTE (largeur)", nullptr, 77},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        TCardLayoutShown shown = CarteAffichee();
        TCardComponentSave nom = shown.components.front();
        // The position moves in all three cases, so the first one has two workstations changing
        // the same row but different columns, which must be accepted.
        nom.info.PosX = shown.components.front().info.PosX + 3;
        const int largeur = c.memeValeur ? shown.cardWidth + 2 : shown.cardWidth;
        // Kept apart because a successful save updates `shown`; after a refusal the two must still
        // agree.
        const TCardLayoutShown avant = shown;
        // Runs after the load and before the save, the interval in which a conflict can arise.
        Exec(QLatin1String(c.autre));
        SessionDroits session(UtilisateurTousDroits());
        if (c.conflit) {
            try {
                SaveCardLayout(Db(), 0, largeur, shown.cardHeight, {nom}, {}, shown);
                ADD_FAILURE() << "written";
            } catch (const EDatabaseError &e) {
                EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged);
                EXPECT_TRUE(e.Message().contains(QLatin1String(c.conflit))) << e.Message().toStdString();
            }
            // Nothing of the save is written, and the designer still holds
            // what it showed.
            EXPECT_EQ(shown.cardWidth, avant.cardWidth);
            // When the other workstation moved the name itself, the column holds its 7 and not the
            // loaded position. In the card width case the position must still be the loaded one: a
            // conflict on CARTE also holds back the change to NOM.
            if (QLatin1String(c.colonne ? c.colonne : "") != QLatin1String("COMPO_POSX"))
                EXPECT_EQ(CardColumn("NOM", "COMPO_POSX").toInt(), avant.components.front().info.PosX);
        } else {
            EXPECT_NO_THROW(SaveCardLayout(Db(), 0, largeur, shown.cardHeight, {nom}, {}, shown));
            EXPECT_EQ(CardColumn("NOM", "COMPO_POSX").toInt(), nom.info.PosX);
            // The reference follows the save; otherwise a second save from the same designer would
            // take its own first change for another workstation's.
            EXPECT_EQ(shown.components.front().info.PosX, nom.info.PosX);
        }
        // The other workstation's value survives in all the cases: 31 beside the saved position, 7
        // and 77 after a refusal.
        EXPECT_EQ(c.colonne ? CardColumn("NOM", c.colonne).toInt()
                            : CardColumn("CARTE", "COMPO_LARG").toInt(),
                  c.garde);
    }
}
