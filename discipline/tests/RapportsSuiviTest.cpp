// The printed follow-up history's order and texts, and the protocol's
// arrangements text.
#include "discipline/RapportsSuivi.h"
#include "demo/SchoolFixture.h"
#include "discipline/Class_InfosApprentissage.h"
#include "discipline/Classe_SuiviEleve.h"
#include "discipline/DisciplineSchema.h"
#include "model/student/Class_DocumentsEleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

// Checks three text builders on hand-filled records: the arrangements text, one pupil's merged
// follow-up history and the protocol's list of name=value lines. The history test is the one that
// sets up a test data module, and it registers its schemas before that. The other two call
// functions directly on texts or on a record filled by field name. Results are compared as whole
// texts or lists, so order, separators and spaces count as much as the words.
TEST(RapportsSuivi, ModaliteTakesOnlyTheFilledArrangements)
{
    const QString p = QStringLiteral("\r\n\r\n");
    // A text of spaces or line breaks counts as unfilled, so the first case gives an empty result.
    // Filled parts are joined by the same blank line that follows a heading, with nothing after
    // the last one. The blank test does not trim what is printed: " Pupitre " keeps both its
    // spaces.
    const struct
    {
        const char *nom;
        QString materiel, organisationnel, pedagogique, attendu;
    } cas[] = {
        {"none", {}, "  ", "\r\n", {}},
        {"pedagogical alone",
         {},
         {},
         "Tiers-temps",
         QStringLiteral("Aménagements pédagogiques et limites :") + p + "Tiers-temps"},
        {"all three", "Pupitre", "Horaire", "Oral",
         QStringLiteral("Aménagements matériels et limites :") + p + "Pupitre" + p +
             QStringLiteral("Aménagements organisationnels et limites :") + p + "Horaire" + p +
             QStringLiteral("Aménagements pédagogiques et limites :") + p + "Oral"},
        {"material kept as typed",
         " Pupitre ",
         {},
         {},
         QStringLiteral("Aménagements matériels et limites :") + p + " Pupitre " + p},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(ModaliteProtocole(c.materiel, c.organisationnel, c.pedagogique), c.attendu);
    }
}

namespace {
// Registers both schemas from its constructor, so that declaring one object ahead of the data
// module fixes the order.
struct SchemaRapportsSuivi
{
    SchemaRapportsSuivi()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};
} // namespace

// Entries and logged documents merged oldest first by the key text, other
// pupils' entries left out, a document never sent last and without date.
TEST(RapportsSuivi, HistoryOldestFirstUnsentLast)
{
    const SchemaRapportsSuivi schema;
    TestDataModule env;
    TSuivisEleves suivis(2024);
    // The raw pointer is handed to suivis and not deleted here, whereas the documents below stay
    // owned by docs.
    const auto entree = [&suivis](int id, int eleve, int type, TDateTime date, const char *remarque) {
        auto *s = new TSuiviEleve;
        s->Id = id;
        s->ELEVE_ID = eleve;
        s->TYPE_SUIVI = type;
        s->DATE = date;
        s->REMARQUE = QString::fromUtf8(remarque);
        suivis.Add(s);
    };
    // Places a month in the 2024-2025 school year: months 9 to 12 fall in 2024, the others in
    // 2025, so jour(1, 15, 10) is 15 January 2025 at 10:00.
    const auto jour = [](int m, int d, int h) {
        return TDateTime::EncodeDateTime(m > 8 ? 2024 : 2025, m, d, h, 0, 0);
    };
    // Added out of date order, so the expected order can't come from insertion. Entry 2 belongs to
    // pupil 8 and must not show up for pupil 7.
    entree(1, 7, 0, jour(10, 3, 9), "Appel");
    entree(2, 8, 0, jour(9, 5, 9), "Autre élève");
    entree(3, 7, 8, jour(9, 20, 14), "Contact");
    std::vector<std::unique_ptr<TDocumentEleve>> docs;
    const auto document = [&docs](int id, int type, TDateTime envoi, const char *nom) {
        auto d = std::make_unique<TDocumentEleve>();
        d->Id = id;
        d->TYPE_COMMUNIC = type;
        d->DATE_ENVOI = envoi;
        d->NOM_DOCUMENT = QString::fromUtf8(nom);
        docs.push_back(std::move(d));
    };
    // A default TDateTime stands for a document never sent.
    document(40, 3, TDateTime(), "Jamais envoyé");
    document(41, 2, jour(10, 3, 8), "SMS absence");
    document(42, 1, jour(1, 15, 10), "Lettre");
    // Type 9 has no action text, yet the document must still be listed, with that column empty.
    document(43, 9, jour(9, 2, 10), "Autre");
    // Holds borrowed pointers, so docs has to outlive it.
    QList<TDocumentEleve *> liste;
    for (const auto &d : docs)
        liste << d.get();

    QStringList lignes;
    for (const TLigneHistoriqueSuivi &l : GetHistoriqueImpression(suivis, 7, liste))
        lignes << QStringList{l.Id, l.Date, l.Action, l.Detail}.join(QLatin1Char('|'));
    // Document 41 and entry 1 share 3 October and print the same date, but 8:00 comes before 9:00,
    // so the hour takes part in the order.
    EXPECT_EQ(lignes, (QStringList{
                          "43|02/09/2024||Autre",
                          "3|20/09/2024|" + LibelleRapportSuivi(8) + "|Contact",
                          "41|03/10/2024|SMS envoyé|SMS absence",
                          "1|03/10/2024|" + LibelleRapportSuivi(0) + "|Appel",
                          "42|15/01/2025|Courrier envoyé|Lettre",
                          "40||Email envoyé|Jamais envoyé",
                      }));
    // The list above takes its labels from this same function, so one label is pinned here as
    // literal text.
    EXPECT_EQ(LibelleRapportSuivi(8), QStringLiteral("Contact PMS"));
}

// Every partner's values by its exact name, the AVIQ and PHARE heads, and
// without a record only an empty "Modalite".
TEST(RapportsSuivi, ProtocolPartnerValues)
{
    EXPECT_EQ(ValeursProtocole(nullptr), QStringList{QStringLiteral("Modalite=")});
    TInfoApprentissage info;
    info.SetTexte(QStringLiteral("MEDICAL_DENOMINATION"), QStringLiteral("Clinique"));
    info.SetTexte(QStringLiteral("MEDICAL_ADRESSE"), QStringLiteral("Rue 1"));
    info.SetTexte(QStringLiteral("MEDICAL_CODE_POSTAL"), QStringLiteral("5000"));
    info.SetTexte(QStringLiteral("MEDICAL_LOCALITE"), QStringLiteral("Namur"));
    info.SetTexte(QStringLiteral("PHARE_CONTACT"), QStringLiteral("Mme Dupont"));
    info.SetTexte(QStringLiteral("PHARE_RESPONSABLE"), QStringLiteral("M. Durand"));
    info.SetTexte(QStringLiteral("AVIQ_EMAIL"), QStringLiteral("aviq@example.org"));
    info.SetTexte(QStringLiteral("AMENAGEMENT_PEDA"), QStringLiteral("Oral"));
    const QStringList v = ValeursProtocole(&info);
    // Keeps what stands before the first equals sign, to compare names and their order apart from
    // the values.
    QStringList noms;
    for (const QString &l : v)
        noms << l.section(QLatin1Char('='), 0, 0);
    QStringList attendus;
    // Six names per partner, plus a Direction right after those of Aviq and Phare, then Modalite:
    // 5 x 6 + 2 + 1 = 33 lines in this order.
    for (const char *p : {"Medical", "ParaMedical", "PsychoMedical", "Aviq", "Phare"}) {
        for (const char *x : {"Nom", "Adresse", "Tel", "Fax", "Email", "Contact"})
            attendus << QLatin1String(x) + QLatin1String(p);
        if (QLatin1String(p) == QLatin1String("Aviq") || QLatin1String(p) == QLatin1String("Phare"))
            attendus << QStringLiteral("Direction") + QLatin1String(p);
    }
    attendus << QStringLiteral("Modalite");
    EXPECT_EQ(noms, attendus);
    // The address is street, " - ", postcode, a space and town. These separators stay when the
    // parts are empty, hence the dash and two trailing spaces for ParaMedical.
    for (const char *ligne : {"NomMedical=Clinique", "AdresseMedical=Rue 1 - 5000 Namur",
                              "ContactPhare=Mme Dupont", "DirectionPhare=M. Durand",
                              "EmailAviq=aviq@example.org", "NomParaMedical=", "AdresseParaMedical= -  "})
        EXPECT_TRUE(v.contains(QString::fromUtf8(ligne))) << ligne;
    EXPECT_EQ(v.last(), QStringLiteral("Modalite=Aménagements pédagogiques et limites :\r\n\r\nOral"));
}
