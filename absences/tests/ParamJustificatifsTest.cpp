// The justification models as the parameters page writes them: added,
// changed, made obsolete and deleted, the presence marks and the models in
// use kept, bad input and missing rights refused with nothing written.

#include "absences/ParamJustificatifs.h"
#include "absences/AbsencesSchema.h"
#include "absences/Class_Absences.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/TBaseClasse.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <memory>

namespace {

// Exercises adding, changing, flagging and deleting justification models, reading the TYPE_JUSTIF
// table back with plain SQL so that stored data is checked apart from the TModeleJustificatifs
// collection that took the write. The fixture sets up the schema and the data module anew for each
// test. One test follows a single model from creation to deletion. The other two take a snapshot
// of the table, attempt writes that must be refused, for bad input or for a missing right, and
// compare the table with the snapshot.
class ParamJustificatifs : public ::testing::Test
{
protected:
    ParamJustificatifs()
    {
        RegisterAbsencesSchema();
        env = std::make_unique<TestDataModule>();
    }

    // The database joins the columns into one text, so a single comparison covers the row. The
    // flag goes through COALESCE because a NULL operand would turn the whole concatenation into
    // NULL; as a result NULL and 0 look the same here.
    static QString Ligne(int id)
    {
        return FirstValue(
                   QStringLiteral("SELECT LIBELLE || '/' || CODE_JUSTIF || '/' || TYPE_JUSTIF || '/' || "
                                  "VALIDE || '/' || GET_NUMERO || '/' || COALESCE(FLG_OBSOLETE, 0) "
                                  "FROM TYPE_JUSTIF WHERE TYPE_JUSTIF_ID = %1")
                       .arg(id))
            .toString();
    }
    // Every model's identifier, label and obsolete flag, in identifier order.
    static QStringList Table()
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        // Snapshots are compared as lists, so without the ORDER BY the same rows in another order
        // would pass for a change.
        q.SQL().Add(QStringLiteral("SELECT TYPE_JUSTIF_ID, LIBELLE, FLG_OBSOLETE FROM TYPE_JUSTIF "
                                   "ORDER BY TYPE_JUSTIF_ID"));
        q.Open();
        QStringList lignes;
        for (q.First(); !q.Eof(); q.Next())
            lignes << q.Fields(0).AsString() + QLatin1Char(':') + q.Fields(1).AsString() + QLatin1Char(':') +
                          q.Fields(2).AsString();
        return lignes;
    }

    std::unique_ptr<TestDataModule> env;
};

TEST_F(ParamJustificatifs, AddChangeObsoleteDelete)
{
    TModeleJustificatifs modeles;
    QString message;
    int id = 0;
    // Id 0 asks for a new model, whose identifier comes back through the last argument. The spaces
    // and the lower-case code are deliberate: the row must hold the trimmed label and "M", which
    // Ligne shows as "Certificat médical/M/0/1/1/0".
    ASSERT_TRUE(EnregistreJustificatif(
        modeles, {0, QStringLiteral("  Certificat médical "), QStringLiteral("m"), 0, true, true}, message,
        &id));
    EXPECT_TRUE(message.isEmpty());
    // Drawn from the counter, above the fixed models.
    EXPECT_GT(id, kModelePresent);
    EXPECT_EQ(Ligne(id), QStringLiteral("Certificat médical/M/0/1/1/0"));

    // A known identifier makes the same function update the row in place, here without the
    // optional output argument.
    ASSERT_TRUE(EnregistreJustificatif(
        modeles, {id, QStringLiteral("Mot des parents"), QStringLiteral("E"), 1, false, false}, message));
    EXPECT_EQ(Ligne(id), QStringLiteral("Mot des parents/E/1/0/0/0"));

    ASSERT_TRUE(MarqueJustificatifObsolete(modeles, id, true, message));
    EXPECT_EQ(Ligne(id), QStringLiteral("Mot des parents/E/1/0/0/1"));
    // A newly built collection must find the flag too, not just the one that took the write. It is
    // a temporary, so the pointer from FindById must not be kept beyond this statement.
    EXPECT_TRUE(TModeleJustificatifs().FindById(id)->Obsolete);
    ASSERT_TRUE(MarqueJustificatifObsolete(modeles, id, false, message));
    // Clearing the flag has to store NULL rather than 0. Ligne cannot tell them apart, hence the
    // direct read of the column.
    EXPECT_TRUE(
        FirstValue(QStringLiteral("SELECT FLG_OBSOLETE FROM TYPE_JUSTIF WHERE TYPE_JUSTIF_ID = %1").arg(id))
            .isNull());

    ASSERT_TRUE(SupprimeJustificatif(modeles, id, message));
    EXPECT_EQ(modeles.FindById(id), nullptr);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_JUSTIF WHERE TYPE_JUSTIF_ID = %1").arg(id))
                  .toInt(),
              0);
}

enum class TEcriture { Enregistre, Obsolete, Supprime };

struct TRefus
{
    const char *nom;
    TEcriture ecriture;
    TSaisieJustificatif saisie; // its Id alone for the flag and the deletion; -1: the model in use
    QString attendu;
};

// Each refusal says why in French and leaves the table and the collection
// as they were.
TEST_F(ParamJustificatifs, RefusalsWriteNothing)
{
    int utilise = 0;
    {
        TModeleJustificatifs modeles;
        QString message;
        ASSERT_TRUE(EnregistreJustificatif(modeles, {0, QStringLiteral("Maladie"), QStringLiteral("M")},
                                           message, &utilise));
    }
    // This row refers to the model, which is what puts it in use for the last refusal case.
    ExecSql(QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, VALIDE) "
                           "VALUES (1, %1, 0, 1)")
                .arg(utilise));
    // The default code and type are acceptable ones, so a case spells out only the value that must
    // be refused. Flag and deletion cases pass an empty label because ecrit reads nothing but
    // their Id.
    const auto s = [](int id, const char *libelle, const char *code = "A", int type = 0) {
        return TSaisieJustificatif{id, QString::fromUtf8(libelle), QString::fromUtf8(code), type};
    };
    const QString fixe =
        QStringLiteral("Le justificatif « %1 » est fixe : il ne peut être ni modifié ni supprimé.");
    const QString code = QStringLiteral("Le code du justificatif doit être une seule lettre.");
    using E = TEcriture;
    // The long label has 101 characters, one past the limit of 100; its QByteArray is a temporary,
    // but s copies the text into a QString before it goes. Identifiers 18 and 19 are fixed models,
    // whose labels complete the message in fixe, and 999 matches no model.
    const TRefus refus[] = {
        {"libellé vide", E::Enregistre, s(0, "  "),
         QStringLiteral("Le libellé du justificatif est obligatoire.")},
        {"libellé trop long", E::Enregistre, s(0, QByteArray(101, 'x').constData()),
         QStringLiteral("Le libellé du justificatif ne peut pas dépasser 100 caractères.")},
        {"code de deux lettres", E::Enregistre, s(0, "Mot", "AB"), code},
        {"code chiffre", E::Enregistre, s(0, "Mot", "3"), code},
        {"type inconnu", E::Enregistre, s(-1, "Mot", "A", 3),
         QStringLiteral(
             "Le type du justificatif doit être « Justifications Générales », « Excuses Comptabilisées » "
             "ou « Informations ».")},
        {"modèle disparu", E::Enregistre, s(999, "Mot"),
         QStringLiteral("Ce justificatif n'existe plus : il a peut-être été supprimé par un autre poste.")},
        {"présent modifié", E::Enregistre, s(19, "Là", "L", 2), fixe.arg(QStringLiteral("Présent"))},
        {"présent obsolète", E::Obsolete, s(19, ""), fixe.arg(QStringLiteral("Présent"))},
        {"présent aux repas supprimé", E::Supprime, s(18, ""), fixe.arg(QStringLiteral("Présent aux repas"))},
        {"modèle utilisé supprimé", E::Supprime, s(-1, ""),
         QStringLiteral("Cet type de justificatif est actuellement attribué à un ou plusieur élèves.")},
    };
    // The case is const, so its input is copied before -1 is replaced by the identifier of the
    // model in use.
    const auto ecrit = [utilise](TModeleJustificatifs &m, const TRefus &r, QString &message) {
        TSaisieJustificatif saisie = r.saisie;
        if (saisie.Id == -1)
            saisie.Id = utilise;
        switch (r.ecriture) {
        case E::Enregistre:
            return EnregistreJustificatif(m, saisie, message);
        case E::Obsolete:
            return MarqueJustificatifObsolete(m, saisie.Id, true, message);
        case E::Supprime:
            return SupprimeJustificatif(m, saisie.Id, message);
        }
        // Not reached with the three enumerators; returning true would make the EXPECT_FALSE on
        // the result fail.
        return true;
    };
    const QStringList avant = Table();
    for (const TRefus &r : refus) {
        SCOPED_TRACE(r.nom);
        // A collection per case keeps one refusal from affecting the next, and gives the count and
        // IsModified checks a fresh starting point.
        TModeleJustificatifs modeles;
        const int nombre = modeles.Count();
        QString message;
        EXPECT_FALSE(ecrit(modeles, r, message));
        EXPECT_EQ(message, r.attendu);
        EXPECT_EQ(Table(), avant);
        EXPECT_EQ(modeles.Count(), nombre);
        EXPECT_FALSE(modeles.IsModified());
    }
}

// Every write asks for the change right and the Absences module first.
TEST_F(ParamJustificatifs, WritesNeedTheAbsencesModule)
{
    int id = 0;
    {
        TModeleJustificatifs modeles;
        QString message;
        ASSERT_TRUE(EnregistreJustificatif(modeles, {0, QStringLiteral("Maladie"), QStringLiteral("M")},
                                           message, &id));
    }
    // The inputs are well formed and the model is not in use, so what stops these writes is the
    // missing right and not their content.
    const std::function<bool(TModeleJustificatifs &, QString &)> ecritures[] = {
        [](TModeleJustificatifs &m, QString &msg) {
            return EnregistreJustificatif(m, {0, QStringLiteral("Autre"), QStringLiteral("A")}, msg);
        },
        [id](TModeleJustificatifs &m, QString &msg) {
            return EnregistreJustificatif(m, {id, QStringLiteral("Renommé"), QStringLiteral("R")}, msg);
        },
        [id](TModeleJustificatifs &m, QString &msg) { return MarqueJustificatifObsolete(m, id, true, msg); },
        [id](TModeleJustificatifs &m, QString &msg) { return SupprimeJustificatif(m, id, msg); },
    };
    const QStringList avant = Table();
    int refuses = 0;
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        if (!RefuseAttendu(u.manque, {.module = true}))
            continue;
        ++refuses;
        SCOPED_TRACE(u.nom);
        SessionDroits session(u.user);
        for (const auto &ecrit : ecritures) {
            TModeleJustificatifs modeles;
            QString message;
            // A missing right raises an exception, whereas bad input returns false with a message.
            EXPECT_THROW(ecrit(modeles, message), EDroitRefuse);
            EXPECT_FALSE(modeles.IsModified());
        }
        EXPECT_EQ(Table(), avant);
    }
    // Without this count the test would pass even if the loop had skipped every user.
    EXPECT_EQ(refuses, 2); // without the change right, without the module
}

} // namespace
