// One statement imported again and again, as the import window does it
// (read, matched, memorised): saved again in UTF-8, with a BOM, or holding a
// payer's name longer than its column, each credit is stored and booked once.

#include "core/Database.h"
#include "core/PaymentReference.h"
#include "core/base/TextRoutines.h"
#include "fees/Class_Extraits.h"
#include "fees/HistoriqueVirements.h"
#include "fees/LecturesBancaires.h"
#include "fees/MouvementsImport.h"
#include "fees/ReservationsBancaires.h"
#include "fees/tests/DeuxPostesExtraits.h"
#include "fees/tests/TablesPaiementsModules.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

namespace {

constexpr int kAnneeReimport = DeuxPostesExtraits::kAnnee;

QByteArray ReimportCp1252(const QString &text)
{
    QByteArray bytes;
    for (QChar c : text)
        bytes.append(char(Cp1252Code(c)));
    return bytes;
}

// One workstation's window: the year's lines and links read when the file
// is opened, the credits matched.
struct FenetreReimport
{
    FenetreReimport(const QByteArray &fichier)
        : y(AnneeSecretariat(kAnneeReimport)), y1(AnneeSecretariat(kAnneeReimport - 1)),
          extraits(std::make_unique<TExtraits>(kAnneeReimport))
    {
        y->GetPaiementsEleves();
        const TLectureBancaire lecture = LireMouvementsBancaires(1, fichier, kAnneeReimport);
        EXPECT_FALSE(lecture.Refuse()) << lecture.Message().toStdString();
        const TLiensExtraits liens(kAnneeReimport, false);
        import = ConstruitMouvements(lecture.Mouvements, *extraits, liens, QStringLiteral("extrait.csv"),
                                     QStringLiteral("BE00 ECOLE"));
    }
    TResultatMemorisation Memorise()
    {
        for (auto &l : import.Nouvelles)
            extraits->Add(l.release());
        import.Nouvelles.clear();
        return SaveAndBookMovements({y.get(), y1.get(), nullptr, extraits.get()}, import.Lignes);
    }

    std::unique_ptr<TEcole> y, y1;
    std::unique_ptr<TExtraits> extraits;
    TMouvementsImport import;
};

class RelevesReimportes : public DeuxPostesExtraits
{
protected:
    RelevesReimportes() : DeuxPostesExtraits(RegisterTablesPaiementsModules, 3) {}

    // Layout 1: two lines before the data; date, amount, payer account,
    // payer, communication.
    QString Releve() const
    {
        QStringList lines = {QStringLiteral("Mouvements du compte"),
                             QStringLiteral("N°;Date;Valeur;Montant")};
        const struct
        {
            QString nom;
            const char *montant;
            int eleve;
        } credits[] = {
            {QStringLiteral("Lefèvre Zoé"), "25,00", eleves[0]},
            {QStringLiteral("Œuvre Sainte-Thérèse"), "1.070,50", eleves[1]},
            {QStringLiteral("Müller ") + QString(293, u'é'), "12,50", eleves[2]},
        };
        int jour = 1;
        for (const auto &c : credits) {
            QStringList f(9);
            f[1] = QStringLiteral("%1/10/2024").arg(++jour, 2, 10, QLatin1Char('0'));
            f[3] = QString::fromLatin1(c.montant);
            f[6] = QStringLiteral("BE68 5390 0754 %1").arg(jour, 4, 10, QLatin1Char('0'));
            f[7] = c.nom;
            f[8] = GetCommunicationStructuree(20000, c.eleve);
            lines << f.join(u';');
        }
        return lines.join(CRLF) + CRLF;
    }

    // The lines stored and the fee payments booking them.
    static QString Argent()
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM EXTRAITS")).toString() +
               QStringLiteral(" / ") +
               FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE EXTRAIT_ID IS NOT NULL"))
                   .toString() +
               QStringLiteral(" / ") +
               FirstValue(
                   QStringLiteral("SELECT SUM(MONTANT) FROM FRAIS_PAIEMENT WHERE EXTRAIT_ID IS NOT NULL"))
                   .toString();
    }
};

} // namespace

TEST_F(RelevesReimportes, TheSameStatementHoweverSavedIsBookedOnce)
{
    ASSERT_EQ(eleves.size(), 3);
    const QString releve = Releve();
    {
        FenetreReimport premiere(ReimportCp1252(releve));
        ASSERT_EQ(premiere.import.Nouvelles.size(), 3u);
        // Shown as its row will hold it.
        EXPECT_EQ(premiere.import.Nouvelles[2]->DONNEUR_ORDRE.size(), 250);
        const TResultatMemorisation r = premiere.Memorise();
        EXPECT_EQ(r.Nouvelles, 3);
        EXPECT_EQ(r.Reservation.Comptabilises, 3);
    }
    const QString stocke = Argent();
    EXPECT_TRUE(stocke.startsWith(QStringLiteral("3 / 3 / 1108"))) << stocke.toStdString();
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT DONNEUR_ORDRE FROM EXTRAITS ORDER BY EXTRAIT_ID")).toString(),
              QStringLiteral("Lefèvre Zoé"));

    const struct
    {
        const char *nom;
        QByteArray contenu;
    } copies[] = {
        {"UTF-8", releve.toUtf8()},
        {"UTF-8 avec BOM", QByteArray("\xEF\xBB\xBF") + releve.toUtf8()},
        {"Windows-1252 encore", ReimportCp1252(releve)},
    };
    for (const auto &c : copies) {
        SCOPED_TRACE(c.nom);
        FenetreReimport fenetre(c.contenu);
        // Every credit shows its stored line and the pupil it paid.
        EXPECT_TRUE(fenetre.import.Nouvelles.empty());
        ASSERT_EQ(fenetre.import.Lignes.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(fenetre.import.Lignes[i].Etat, TEtatMouvement::Comptabilise);
            EXPECT_EQ(fenetre.import.Lignes[i].EleveId, eleves[i]);
        }
        const TResultatMemorisation r = fenetre.Memorise();
        EXPECT_EQ(r.Nouvelles, 0);
        EXPECT_EQ(Argent(), stocke);
    }
}

// Two windows opened the statement before either memorised, one from the
// bank's file and one from its UTF-8 copy: the second finds under the lock
// that the first stored every credit, long payer included.
TEST_F(RelevesReimportes, TwoWindowsOnTwoCopiesStoreEachCreditOnce)
{
    ASSERT_EQ(eleves.size(), 3);
    const QString releve = Releve();
    FenetreReimport ici(releve.toUtf8());
    ASSERT_EQ(ici.import.Nouvelles.size(), 3u);
    autre->Execute([&] {
        FenetreReimport la(ReimportCp1252(releve));
        EXPECT_EQ(la.Memorise().Nouvelles, 3);
    });
    const QString stocke = Argent();
    ASSERT_TRUE(stocke.startsWith(QStringLiteral("3 / 3 / "))) << stocke.toStdString();

    const TResultatMemorisation r = ici.Memorise();
    EXPECT_EQ(r.Nouvelles, 0);
    EXPECT_EQ(r.DejaMemorises, 3);
    EXPECT_EQ(Argent(), stocke);
}
