// The automatic sequence on the fake platform, and the manual run's table
// of steps: its order, its step count and its shares, without the window.

#include "platformsync/tests/SoldesFixture.h"

#include "platformsync/SequenceSynchro.h"

using namespace soldestest;

namespace {

// Runs SynchroniseTout against the fake platform and records each progress call, so a test can
// compare what the user would see with what the platform was asked.
class SequenceSynchro : public SoldesFixture
{
protected:
    void SetUp() override
    {
        SoldesFixture::SetUp();
        // Nothing waits on the platform: every download answers "no record".
        m_plateforme->Repond(QStringLiteral("download"), {200, fakeplatform::Statut(200, "0")});
        // The flag starts at 0, so the module completion is skipped unless a test asks for it.
        Param(QStringLiteral("MODULE_UPD"), QStringLiteral("0"));
        // The evaluated units go only for a school with modular report cards.
        Param(QStringLiteral("BUL_MODULE"), QStringLiteral("1"));
        // The engine already exists when the parameters above are written, so it has to read them
        // again to take them into account.
        m_moteur->RechargeParametres();
    }

    // The options of "startsynchro", in order.
    QStringList Debuts() const
    {
        // An action is a line of words, and section 1 is the second one: "startsynchro eleves ..."
        // gives "eleves". The space in the prefix keeps out any action whose name merely begins
        // the same way.
        QStringList out;
        for (const QString &a : m_plateforme->Actions())
            if (a.startsWith(QStringLiteral("startsynchro ")))
                out << a.section(QLatin1Char(' '), 1, 1);
        return out;
    }

    // Clears what the previous run recorded, then runs the sequence. The position is a percentage,
    // hence the check that the maximum is 100 on each call. The result is false when the sequence
    // stopped early.
    bool Lance()
    {
        m_positions.clear();
        m_textes.clear();
        return SynchroniseTout(*m_moteur, *m_ecole, [this](int position, int maximum, const QString &texte) {
            EXPECT_EQ(maximum, 100);
            m_positions << position;
            m_textes << texte;
        });
    }

    // What went wrong, for a failure's message.
    QString Journal() const
    {
        // Puts the refusals first, then the log rows, the progress texts and the platform's
        // actions, so the likely cause is read before the trace.
        QStringList out = m_refus;
        for (const auto &l : synchrotest::LignesLog())
            out << QStringLiteral("%1 %2 %3").arg(l.Module).arg(l.Statut).arg(l.Message);
        out << m_textes.join(u',') << m_plateforme->Actions();
        return out.join(u'\n');
    }

    QList<int> m_positions;
    QStringList m_textes;
};

TEST_F(SequenceSynchro, StepsInTheirOrderWithTheirProgressAndTheModuleCompletionOnlyWhileAsked)
{
    struct Cas
    {
        const char *moduleUpd;
        QList<int> positions;
        const char *apres; // MODULE_UPD after the run
    };
    // Both runs share the same ten positions; flag 1 adds position 80, between 75 and 85. The flag
    // reads 0 after either run, because a completed run clears it.
    const std::vector<Cas> cas = {
        {"0", {1, 5, 15, 30, 45, 55, 65, 75, 85, 100}, "0"},
        {"1", {1, 5, 15, 30, 45, 55, 65, 75, 80, 85, 100}, "0"},
    };
    // Holds the starts of the first case. The second must give the same list, so the module
    // completion may not add or move a "startsynchro".
    QStringList premiers;
    for (const Cas &c : cas) {
        Param(QStringLiteral("MODULE_UPD"), QString::fromLatin1(c.moduleUpd));
        // The fake platform keeps its actions from one run to the next. Without this, Debuts would
        // return the starts of both cases joined together.
        m_plateforme->EffaceJournal();
        m_moteur = NouveauMoteur();
        ASSERT_TRUE(Lance()) << Journal().toStdString();
        EXPECT_EQ(m_positions, c.positions) << c.moduleUpd;
        EXPECT_EQ(m_textes.first(), QStringLiteral("Démarrage de la synchronisation"));
        EXPECT_EQ(m_textes.last(), QStringLiteral("Terminé"));
        EXPECT_EQ(synchrotest::ValeurParam(QStringLiteral("MODULE_UPD")), QString::fromLatin1(c.apres));
        // The size is asserted first, then the first two starts are compared exactly. Teachers,
        // subjects and assignments are only compared by relative position, so other steps may
        // stand between them.
        const QStringList debuts = Debuts();
        // The frame of the year goes first, in this order.
        ASSERT_GE(debuts.size(), 3);
        EXPECT_EQ(debuts.mid(0, 2), (QStringList{QStringLiteral("implantation"), QStringLiteral("eleves")}))
            << debuts.join(u' ').toStdString();
        EXPECT_LT(debuts.indexOf(QStringLiteral("professeurs")), debuts.indexOf(QStringLiteral("matieres")));
        EXPECT_LT(debuts.indexOf(QStringLiteral("matieres")), debuts.indexOf(QStringLiteral("attributions")));
        if (premiers.isEmpty())
            premiers = debuts;
        else
            EXPECT_EQ(debuts, premiers);
    }
    // A second run finds the flag cleared and skips the completion.
    m_moteur = NouveauMoteur();
    ASSERT_TRUE(Lance());
    EXPECT_FALSE(m_positions.contains(80));
}

TEST_F(SequenceSynchro, AnotherYearOnThePlatformAsksNothingMore)
{
    // The year is checked before the first progress call: there is one request, no position and no
    // log row.
    m_plateforme->Annee(2023);
    EXPECT_FALSE(Lance());
    EXPECT_TRUE(m_positions.isEmpty());
    EXPECT_EQ(m_plateforme->Actions().size(), 1);
    EXPECT_TRUE(m_plateforme->Actions().first().startsWith(QStringLiteral("getanneescolaire")));
    EXPECT_TRUE(synchrotest::LignesLog().empty());
}

TEST_F(SequenceSynchro, TheFirstRefusalEndsTheSequence)
{
    // Where the teachers' step starts, on a run that goes through.
    ASSERT_TRUE(Lance());
    // The index of the teachers' start is also the number of starts before it. Measuring it on a
    // good run avoids a fixed number that would go stale when a step is added earlier.
    const int professeurs = int(Debuts().indexOf(QStringLiteral("professeurs")));
    ASSERT_GE(professeurs, 2);

    // One good answer for each earlier start, then a 100. With an index of 2, the first two starts
    // succeed and the third, the teachers', is refused.
    std::vector<fakeplatform::Reponse> suite(size_t(professeurs), {200, fakeplatform::Statut(200)});
    suite.push_back({200, fakeplatform::Statut(100)});
    m_plateforme->RepondSuite(QStringLiteral("startsynchro"), suite);
    m_plateforme->EffaceJournal();
    // A new engine and an empty journal, so nothing from the good run counts in the checks below.
    m_moteur = NouveauMoteur();

    EXPECT_FALSE(Lance());
    // A full run goes 1, 5, 15, 30. The stop at 15 means the sequence never announced the step
    // after the teachers, and the list of starts ends there too.
    EXPECT_EQ(m_positions.last(), 15);
    const QStringList debuts = Debuts();
    EXPECT_EQ(debuts.last(), QStringLiteral("professeurs"));
    EXPECT_FALSE(debuts.contains(QStringLiteral("matieres")));
    EXPECT_EQ(m_refus.last(), QStringLiteral("Une synchronisation est déjà en cours"));
}

TEST_F(SequenceSynchro, TheVersionRefusedStopsBeforeTheSites)
{
    // Position 1 is still shown, since the version is checked after the start is announced but
    // before the first "startsynchro".
    m_plateforme->Repond(QStringLiteral("checkversion"), {200, fakeplatform::Statut(607, "99.0.0.0")});
    EXPECT_FALSE(Lance());
    EXPECT_EQ(m_positions, QList<int>{1});
    EXPECT_TRUE(Debuts().isEmpty());
}

// ---- the manual run's table

TReglagesSynchroManuelle Aucun(int annee = 2024)
{
    // The base settings: no option set here, and a TypePo of 1. Tests switch on what they need
    // from this starting point.
    TReglagesSynchroManuelle r;
    r.Annee = annee;
    r.TypePo = 1;
    return r;
}

TReglagesSynchroManuelle Tous()
{
    // AbsencesDuJour is left out on purpose of this list: it swaps one absences row for another,
    // and the test about it sets it separately.
    TReglagesSynchroManuelle r = Aucun();
    r.SynchRepa = r.SynchRps = r.Frais = r.Provision = r.BulModule = r.Qualif = r.SynchEval = r.Conge =
        r.Stage = r.Indica = r.Garderie = r.Sanctions = r.Pve = r.EpreuvesCertificatives = true;
    return r;
}

// Works on the table of steps alone. Each operation is replaced before the walk, so the engine and
// the school only serve to fill the context.
class TableSynchro : public SequenceSynchro
{
protected:
    // The labels the walk shows with each step answering as `reponse` says
    // (true when absent); the engine is never asked.
    QStringList Walk(TModeSynchroManuelle mode, const TReglagesSynchroManuelle &r,
                     const std::function<bool(int)> &reponse, bool *fin = nullptr,
                     QList<int> *cumuls = nullptr)
    {
        QStringList lignes;
        TContexteSynchroManuelle c{*m_moteur, *m_ecole, lignes};
        std::vector<TEtapeSynchro> etapes = EtapesSynchro(mode, r, c);
        int n = 0;
        for (TEtapeSynchro &e : etapes) {
            // The index counts every row of the table, including those whose condition is false
            // and which the walk skips. A test can therefore look up the same index in its own
            // copy of the table.
            const int k = n++;
            e.Operation = [k, reponse] { return reponse ? reponse(k) : true; };
        }
        TProgressionManuelle p;
        // The number of steps fixes the share of each one, so it must be set before the walk
        // begins.
        p.Demarre(NombreEtapesSynchro(mode, r));
        QStringList vus;
        // The callback receives the label, and the running total is read at that same moment,
        // before the step's own share is added: the first value is 0.
        const bool termine = DerouleEtapesSynchro(etapes, p, [&](const QString &libelle) {
            vus << libelle;
            if (cumuls)
                *cumuls << p.ProgressionCumulee;
        });
        if (fin)
            *fin = termine;
        return vus;
    }
};

TEST_F(TableSynchro, StepCountsOfTheModes)
{
    struct Cas
    {
        const char *cas;
        TModeSynchroManuelle mode;
        TReglagesSynchroManuelle reglages;
        int n;
    };
    // Year 2026 and TypePo 0 are changed together, and the count goes from 14 to 15.
    TReglagesSynchroManuelle po2026 = Aucun(2026);
    po2026.TypePo = 0;
    TReglagesSynchroManuelle repas = Aucun();
    repas.SynchRepa = true;
    // Meals add three steps to the financial mode, 1 + 3 = 4. The absences mode stays at one step
    // even with the options on.
    const std::vector<Cas> cas = {
        {"complet sans option", TModeSynchroManuelle::Complet, Aucun(), 14},
        {"complet tout", TModeSynchroManuelle::Complet, Tous(), 29},
        {"complet 2026 PO 0", TModeSynchroManuelle::Complet, po2026, 15},
        {"financier sans option", TModeSynchroManuelle::Financier, Aucun(), 1},
        {"financier repas", TModeSynchroManuelle::Financier, repas, 4},
        {"financier tout", TModeSynchroManuelle::Financier, Tous(), 9},
        {"absences", TModeSynchroManuelle::Absences, Tous(), 1},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(NombreEtapesSynchro(c.mode, c.reglages), c.n) << c.cas;
}

TEST_F(TableSynchro, FullModeWithoutOptionsRunsThirteenStepsOfSevenPercent)
{
    bool fin = false;
    QList<int> cumuls;
    const QStringList vus = Walk(TModeSynchroManuelle::Complet, Aucun(), {}, &fin, &cumuls);
    EXPECT_TRUE(fin);
    EXPECT_EQ(vus,
              (QStringList{"Traitement des élèves", "Traitement des photos",
                           "Traitement des aménagements raisonnables", "Traitement des professeurs",
                           "Traitement des matières", "Traitement des attributions",
                           "Traitement des modèles de bulletins", "Traitement des bulletins classes",
                           "Traitement des points", "Traitement des absences", "Traitement des commentaires",
                           "Traitement des paramètres", "Traitement des périodes"}));
    QList<int> attendus;
    // The count for this mode is 14, and 100 / 14 gives 7 in whole percent. Thirteen steps run, so
    // the totals go from 0 to 7 * 12 = 84.
    for (int k = 0; k < 13; ++k)
        attendus << 7 * k;
    EXPECT_EQ(cumuls, attendus);
}

TEST_F(TableSynchro, EveryOptionOnCapsTheShownPercentage)
{
    TProgressionManuelle p;
    // 29 is the count that NombreEtapesSynchro gives for this mode and these options, as the test
    // of the counts shows.
    p.Demarre(29);
    QStringList lignes;
    TContexteSynchroManuelle c{*m_moteur, *m_ecole, lignes};
    std::vector<TEtapeSynchro> etapes = EtapesSynchro(TModeSynchroManuelle::Complet, Tous(), c);
    int actives = 0;
    for (TEtapeSynchro &e : etapes) {
        // Only rows whose condition holds will run, so these are counted rather than the size of
        // the table.
        actives += e.Condition ? 1 : 0;
        e.Operation = [] { return true; };
    }
    EXPECT_GT(actives, 29); // N is an estimate: more steps run than it counts
    int maximum = 0;
    // Pourcentage(99, 99) gives the figure at the end of the current step. The highest one passes
    // 100 because the total itself is not limited; the limit is applied by Texte, when the figure
    // is displayed.
    DerouleEtapesSynchro(etapes, p,
                         [&](const QString &) { maximum = std::max(maximum, p.Pourcentage(99, 99)); });
    EXPECT_GT(maximum, 100);
    EXPECT_EQ(TProgressionManuelle::Texte(maximum), QStringLiteral("100 %"));
    EXPECT_EQ(TProgressionManuelle::Texte(93), QStringLiteral("93 %"));
}

TEST_F(TableSynchro, OnlyPhotosAdjustmentsAndTheGenerationFailWithoutStopping)
{
    TReglagesSynchroManuelle r = Aucun();
    // These two options activate the evaluation units, the generation and the childcare steps,
    // which the cases below need in order to fail them.
    r.BulModule = true;
    r.Garderie = true;
    const QString generation = QStringLiteral("Génération des bulletins modulaires");
    struct Cas
    {
        QString echoue;
        bool arrete;
    };
    const std::vector<Cas> cas = {{"Traitement des photos", false},
                                  {"Traitement des aménagements raisonnables", false},
                                  {generation, false},
                                  {"Traitement des professeurs", true},
                                  {"Traitement des unités d'évaluation", true},
                                  {"Traitement des historiques garderies", true}};
    QStringList lignes;
    TContexteSynchroManuelle c{*m_moteur, *m_ecole, lignes};
    // Used to find the label for an index. It is built with the same mode and settings as in Walk,
    // otherwise the indexes would not match.
    const std::vector<TEtapeSynchro> table = EtapesSynchro(TModeSynchroManuelle::Complet, r, c);
    for (const Cas &k : cas) {
        bool fin = false;
        const QStringList vus = Walk(
            TModeSynchroManuelle::Complet, r, [&](int i) { return table[size_t(i)].Libelle != k.echoue; },
            &fin);
        EXPECT_EQ(fin, !k.arrete) << k.echoue.toStdString();
        // When the walk stops, the failed label is the last one shown. When it goes on, later
        // labels follow it. The label is shown before the operation answers, so it appears in both
        // cases.
        EXPECT_EQ(vus.last() == k.echoue, k.arrete) << k.echoue.toStdString();
        EXPECT_TRUE(vus.contains(k.echoue));
    }
}

TEST_F(TableSynchro, AbsencesOfTheDayOnlyInTheFullModeAndTheFinancialOrder)
{
    TReglagesSynchroManuelle r = Tous();
    r.AbsencesDuJour = true;
    QStringList lignes;
    TContexteSynchroManuelle c{*m_moteur, *m_ecole, lignes};
    const auto complet = EtapesSynchro(TModeSynchroManuelle::Complet, r, c);
    // Two rows share the label: the first (every entry) skipped, the second runs.
    std::vector<bool> absences;
    for (const auto &e : complet)
        if (e.Libelle == QStringLiteral("Traitement des absences"))
            absences.push_back(e.Condition);
    EXPECT_EQ(absences, (std::vector<bool>{false, true}));
    // The same settings in the absences mode: the option does not apply, and the single row stays
    // active.
    const auto seule = EtapesSynchro(TModeSynchroManuelle::Absences, r, c);
    ASSERT_EQ(seule.size(), 1u);
    EXPECT_TRUE(seule[0].Condition);

    EXPECT_EQ(Walk(TModeSynchroManuelle::Financier, Tous(), {}),
              (QStringList{"Traitement des frais", "Traitement des élèves lié aux frais",
                           "Traitement des frais provision", "Traitement des soldes repas",
                           "Traitement des types repas", "Traitement des historiques repas",
                           "Traitement des historiques garderies", "Traitement des soldes garderies",
                           "Traitement des paramètres"}));
    QList<int> cumuls;
    // Without options the financial mode keeps its last step, in line with its count of one.
    EXPECT_EQ(Walk(TModeSynchroManuelle::Financier, Aucun(), {}, nullptr, &cumuls),
              QStringList{"Traitement des paramètres"});
    TProgressionManuelle p;
    p.Demarre(1);
    // With one step planned, its share is the full 100. Half of its rows done gives 50, and a
    // total of 0 gives 0 instead of a division by zero.
    p.AvantEtape();
    EXPECT_EQ(p.PartEtape, 100);
    EXPECT_EQ(p.Pourcentage(1, 2), 50);
    EXPECT_EQ(p.Pourcentage(1, 0), 0);
}

TEST(LignesPointsSynchro, StatesAnomaliesAndLineBreaks)
{
    struct Cas
    {
        const char *statut;
        int image;
    };
    // The image index does not follow the status: 2 gives image 2 but 3 gives image 1. An unknown
    // or non-numeric status gives -1, meaning no image.
    for (const Cas &c : std::vector<Cas>{{"1", 0}, {"2", 2}, {"3", 1}, {"0", -1}, {"x", -1}})
        EXPECT_EQ(ImageStatutPoints(QString::fromLatin1(c.statut)), c.image) << c.statut;
    // The last of the nine fields is the status. The first line also has a line break inside its
    // comment field, which must not upset the split.
    const QStringList lignes = {QStringLiteral("1G A|Dupont Léa|Math|1|12|0|Bien\r\nvu||3"),
                                QStringLiteral("1G A|Dupont Léa|Fr|1|14|0|||1"),
                                QStringLiteral("1G B|Martin Tom|Math|1|8|0|||3")};
    // Two of the three lines end in status 3, and these are the anomalies counted.
    EXPECT_EQ(NombreAnomaliesPoints(lignes), 2);
    // The carriage return and the line feed each become a space, which is why two spaces are
    // expected.
    EXPECT_EQ(ChampsLignePoints(lignes[0]).at(6), QStringLiteral("Bien  vu"));
}

} // namespace
