// The discipline loop's way back: the school's sanction types, and the
// head's validation of a report with or without the sanction decided.

#include "platformsync/tests/PresencesFixture.h"

#include "discipline/Class_Discipline.h"
#include "platformsync/DisciplinePlateforme.h"

namespace {

using presencestest::PresencesFixture;
using presencestest::Records;
using presencestest::Valide;
using synchrotest::LignesLog;

// Each test starts from two known sanction types, calls the senders against m_plateforme and reads
// back what it received. Envoie() reduces an upload to its records and Attendu() builds the text
// to compare. Attendu() repeats the values set in Rapport(), so a change to one must be made in
// the other.
class DisciplinePlateformeTest : public PresencesFixture
{
protected:
    void SetUp() override
    {
        PresencesFixture::SetUp();
        // The base set-up has to run first. Emptying the table leaves 41 and 42 as the only types,
        // which the expected ids and the exact list of sent types depend on.
        ExecSql(QStringLiteral("DELETE FROM TYPE_SANCTION"));
        Type(41, QStringLiteral("Retenue du mercredi"), QStringLiteral("Retenue"));
        Type(42, QStringLiteral("Travail & copie <écrite>"), QStringLiteral("Punition"));
        OuvreEcole();
    }
    // The values are bound as parameters, so a label holding & or < needs no quoting here and any
    // escaping seen later comes from the sender.
    static void Type(int id, const QString &libelle, const QString &famille)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO TYPE_SANCTION (TYPE_SANCTION_ID, LIBELLE, FAMILLE) VALUES (:i, :l, :f)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("l")).SetAsString(libelle);
        q.ParamByName(QStringLiteral("f")).SetAsString(famille);
        q.ExecSQL();
    }
    // The reported fact as the platform's report became.
    std::unique_ptr<TFaitDiscipline> Rapport() const
    {
        auto f = std::make_unique<TFaitDiscipline>();
        f->IdLmv = 601;
        f->ProfID = Prof(0);
        f->EleveID = Eleve(0);
        f->DateFait = Jour(2024, 10, 8);
        f->TravailPropose = QStringLiteral("Lire & résumer");
        f->ValidProvi = Moment(2024, 10, 9, 11, 30);
        return f;
    }
    // A sanction of that label on the fact, with a day when given.
    static void Sanctionne(TFaitDiscipline &fait, const QString &libelle, std::optional<TDateTime> jour)
    {
        // Without a day the sanction gets no THoraireSanction at all, the case that is sent as
        // 0000-00-00.
        auto *s = new TSanction;
        s->Libelle = libelle;
        fait.AddSanction(s);
        if (jour) {
            auto *h = new THoraireSanction;
            h->DateSanction = *jour;
            s->AddHoraireSanction(h);
        }
    }
    QString Envoie(const TFaitDiscipline &fait, const TFaitDiscipline *parent, bool avecSanction)
    {
        // Clearing the journal first lets a test call this several times and still expect exactly
        // one file per send.
        m_plateforme->EffaceJournal();
        EXPECT_TRUE(EnvoieValidationsDiscipline(*m_moteur, *m_ecole, fait, parent, avecSanction));
        const QList<QByteArray> fichiers = FichiersRecus();
        // Any other count is returned as text, so the caller's comparison fails showing the
        // number, and at(0) is not reached on an empty list.
        if (fichiers.size() != 1)
            return QStringLiteral("%1 fichiers").arg(fichiers.size());
        const auto [code, sortie] = Valide("valid_discipline.xsd", fichiers.at(0));
        EXPECT_EQ(code, 0) << sortie.toStdString();
        return Records(fichiers.at(0)).join(QLatin1Char('\n'));
    }
    // A sanction id of 0 and the date 0000-00-00 mean that no type or no day was found. The
    // default validation moment is the ValidProvi of Rapport().
    QString Attendu(int sanction, const char *date, const char *valide = "2024-10-09 11:30:00") const
    {
        return QStringLiteral("<id_rapport>601</id_rapport><id_professeur>%1</id_professeur><id_eleve>%2</id_eleve>"
                              "<date_fait>2024-10-08</date_fait><id_sanction>%3</id_sanction>"
                              "<date_sanction>%4</date_sanction><travail_propose>Lire &amp; résumer</travail_propose>"
                              "<date_time_valid>%5</date_time_valid><statut>1</statut>")
            .arg(Prof(0))
            .arg(Eleve(0))
            .arg(sanction)
            .arg(QString::fromLatin1(date), QString::fromLatin1(valide));
    }
};

TEST_F(DisciplinePlateformeTest, TheValidationSendsTheDecidedSanctionWhenAsked)
{
    // The id and the date are resolved separately: an unknown label gives id 0 but keeps its day,
    // while a known label without a day keeps 41 with a zero date. The first row has both on the
    // fact, yet sends neither because the flag is false.
    const struct
    {
        const char *cas;
        const char *libelle; // none: no sanction on the fact
        bool jour;
        bool avecSanction;
        int id;
        const char *date;
    } cas[] = {
        {"no sanction asked", "Retenue du mercredi", true, false, 0, "0000-00-00"},
        {"label matched without case or spaces", "  retenue DU mercredi ", true, true, 41, "2024-10-16 00:00:00"},
        {"label no longer a type", "Exclusion d'un jour", true, true, 0, "2024-10-16 00:00:00"},
        {"no scheduled day", "Retenue du mercredi", false, true, 41, "0000-00-00"},
        {"asked but none decided", nullptr, false, true, 0, "0000-00-00"},
    };
    for (const auto &c : cas) {
        auto fait = Rapport();
        if (c.libelle)
            Sanctionne(*fait, QString::fromUtf8(c.libelle), c.jour ? std::optional(Jour(2024, 10, 16)) : std::nullopt);
        EXPECT_EQ(Envoie(*fait, nullptr, c.avecSanction), Attendu(c.id, c.date)) << c.cas;
        // Envoie() cleared the journal for this row, so an ok left by an earlier row cannot
        // satisfy this check.
        EXPECT_TRUE(m_plateforme->Actions().contains(QStringLiteral("setstatut valid_discipline ok"))) << c.cas;
    }
    EXPECT_EQ(LignesLog().front().Message, QStringLiteral("Validations disciplinaires synchronisées"));
}

TEST_F(DisciplinePlateformeTest, ADecisionFactGivesTheSanctionAndTheValidationMoment)
{
    auto rapport = Rapport();
    Sanctionne(*rapport, QStringLiteral("Retenue du mercredi"), Jour(2024, 10, 16));
    // The decision carries another pupil and another IdLmv on purpose. The record must keep 601
    // and Eleve(0) from the report, and take from the decision type 42 instead of 41, the 18th
    // instead of the 16th, and 08:15 on the 10th instead of 11:30 on the 9th.
    TFaitDiscipline decision;
    decision.ValidProvi = Moment(2024, 10, 10, 8, 15);
    decision.EleveID = Eleve(3);
    decision.IdLmv = 999;
    Sanctionne(decision, QStringLiteral("Travail & copie <écrite>"), Jour(2024, 10, 18));
    EXPECT_EQ(Envoie(*rapport, &decision, true), Attendu(42, "2024-10-18 00:00:00", "2024-10-10 08:15:00"));
}

TEST_F(DisciplinePlateformeTest, TheSanctionTypesGoEscapedInListOrder)
{
    ASSERT_TRUE(EnvoieSanctions(*m_moteur, *m_ecole));
    const QList<QByteArray> fichiers = FichiersRecus();
    ASSERT_EQ(fichiers.size(), 1);
    const auto [code, sortie] = Valide("sanction.xsd", fichiers.at(0));
    EXPECT_EQ(code, 0) << sortie.toStdString();
    // The literal is split after \xe9 because the c that follows is a hexadecimal digit and would
    // be read as part of the escape.
    EXPECT_EQ(Records(fichiers.at(0)),
              (QStringList{QStringLiteral("<id>41</id><libelle>Retenue du mercredi</libelle><statut>1</statut>"),
                           QString::fromLatin1("<id>42</id><libelle>Travail &amp; copie &lt;\xe9" "crite&gt;</libelle>"
                                               "<statut>1</statut>")}));
    EXPECT_EQ(LignesLog().front().Message, QStringLiteral("Sanctions synchronisées"));
    // Unlike the validations, sending the types is not followed by a setstatut action.
    EXPECT_FALSE(m_plateforme->Actions().join(QLatin1Char('\n')).contains(QStringLiteral("setstatut")));
}

TEST_F(DisciplinePlateformeTest, ARefusedUploadIsFalseAndNotClosedOk)
{
    // The refusal is a 200 reply carrying status 605, so success cannot be judged from the 200
    // alone. Envoie() is not used here because it expects the send to return true.
    m_plateforme->Repond(QStringLiteral("upload"), {200, fakeplatform::Statut(605)});
    auto fait = Rapport();
    EXPECT_FALSE(EnvoieValidationsDiscipline(*m_moteur, *m_ecole, *fait, nullptr, false));
    EXPECT_FALSE(m_plateforme->Actions().contains(QStringLiteral("setstatut valid_discipline ok")));
    EXPECT_EQ(m_refus.size(), 1);
}

} // namespace

namespace {

// The discipline windows reach these through the platform interface.
TEST_F(DisciplinePlateformeTest, TheInterfaceSendsOnTheSchoolGivenToTheEngine)
{
    auto fait = Rapport();
    // Calling through the base reference exercises the interface's own method, which takes
    // pointers and no school, rather than the free function used by the other tests.
    TSynchronisationPlateforme &interface = *m_moteur;
    // A year without its school: nothing can be read, nothing sent.
    EXPECT_FALSE(interface.EnvoieValidationsDiscipline(fait.get(), nullptr, false));
    EXPECT_TRUE(FichiersRecus().isEmpty());
    // From here the engine has its school, and the very call that just returned false succeeds.
    m_moteur->InitParam(m_ecole.get(), 0);
    EXPECT_TRUE(interface.EnvoieValidationsDiscipline(fait.get(), nullptr, false));
    // The journal was not cleared between the two calls, so a count of one also confirms that the
    // first sent nothing.
    EXPECT_EQ(FichiersRecus().size(), 1);
    m_plateforme->Repond(QStringLiteral("download"), {200, fakeplatform::Statut(200, "0")});
    // The list starts with an old entry so that finding it empty shows the call replaces its
    // content, even when there is no report to add.
    QStringList rapports{QStringLiteral("ancien")};
    EXPECT_TRUE(interface.RecoitRapportsDiscipline(rapports));
    EXPECT_TRUE(rapports.isEmpty());
}

} // namespace
