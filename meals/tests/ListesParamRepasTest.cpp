// The small lists of the meal settings: service duplicates, meal holidays at
// the year's bounds with their flags, the kiosk machines by type. A refusal
// leaves the list and the table as they were.

#include "meals/ListesParamRepas.h"

#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "meals/Class_RepasServices.h"
#include "meals/tests/MealsCatalogueFixture.h"
#include "model/school/Class_Conge.h"

namespace {

TDateTime LprJour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

class ListesParamRepas : public MealsCatalogueDb
{
protected:
    // Runs after the base class has made the database and before the test body, so a test starts
    // with services 1 and 2 already in the table. The cases below count on these two numbers and
    // labels.
    ListesParamRepas()
    {
        TRepasServices services;
        for (const auto &[numero, libelle] :
             {std::pair{1, "Premier service"}, std::pair{2, "Second service"}}) {
            auto *s = new TRepasService;
            s->NUMERO_SERVICE = numero;
            s->LIBELLE = QString::fromUtf8(libelle);
            services.Add(s);
        }
        services.Save();
    }

    // Builds a new collection, which loads itself from the table, so the result shows what is
    // stored and not what a caller's list holds in memory. The starting state reads "1 Premier
    // service|2 Second service".
    static QString Services()
    {
        QStringList lignes;
        TRepasServices services;
        for (int i = 0; i < services.Count(); ++i)
            lignes << QStringLiteral("%1 %2")
                          .arg(services.GetItem(i)->NUMERO_SERVICE)
                          .arg(services.GetItem(i)->LIBELLE);
        // Makes the text independent of the load order. The sort is on text, so a service 10 would
        // come before service 2.
        lignes.sort();
        return lignes.join(QLatin1Char('|'));
    }

    // A holiday another module entered (the school calendar's).
    static int CongeScolaire(TDateTime debut, TDateTime fin)
    {
        TConges conges(kMealsAnnee);
        auto *c = new TConge;
        c->DATE_DEBUT = debut;
        c->DATE_FIN = fin;
        c->LIBELLE = QStringLiteral("Congé d'automne");
        // AJOUT_MODULE_REPAS is left unset here, and that is what tells this holiday from one made
        // through EnregistreConge.
        c->TYPE_ENSEIGNEMENT_CONCERNE = kCongeFondamental;
        conges.Add(c);
        conges.Save();
        // The caller gets the Id and not the pointer, because the list goes out of scope here.
        // Tests find the holiday again by this Id in a list of their own.
        return c->Id;
    }
};

TEST_F(ListesParamRepas, ServiceEnDoubleRefuseSansRienEcrire)
{
    struct Cas
    {
        const char *nom;
        int courant; // index of the service edited, -1 for a new one
        const char *numero;
        const char *libelle;
        bool refuse;
    };
    // The cases share one database and their order matters. "SECOND service" must be tried before
    // the third case renames service 2, or it would no longer be a duplicate. Number 3 must stay
    // free until the last case, since two refusals before it use 3 and must fail on the label
    // alone.
    const Cas cas[] = {
        {"numéro pris", -1, "2", "Troisième service", true},
        {"libellé en autre casse et blancs", -1, "3", "  SECOND service ", true},
        {"le service 2 change son propre libellé", 1, "2", "Second service (midi)", false},
        {"le service 1 prend le numéro du 2", 0, "2", "Premier service", true},
        {"libellé vide", -1, "3", "   ", true},
        {"nouveau libre", -1, "3", "Troisième service", false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const QString avant = Services();
        TRepasServices services;
        TRepasService *courant = nullptr;
        // Turns the index into a service number, so 1 finds service 2 wherever it stands in the
        // list. With -1 nothing matches and courant stays null, which asks EnregistreService for a
        // new service.
        for (int i = 0; i < services.Count(); ++i)
            if (c.courant >= 0 && services.GetItem(i)->NUMERO_SERVICE == c.courant + 1)
                courant = services.GetItem(i);
        const int count = services.Count();
        if (c.refuse) {
            try {
                EnregistreService(services, courant, QString::fromUtf8(c.numero),
                                  QString::fromUtf8(c.libelle));
                // ADD_FAILURE records the error and goes on, so the state checks after the catch
                // still run. An exception of another type isn't caught here and fails the test.
                ADD_FAILURE() << "accepté";
            } catch (const EListeParamRepas &e) {
                // The label "   " is empty once trimmed and gets its own message. A number taken
                // and a label taken share the other one.
                EXPECT_EQ(e.Message(), QString::fromUtf8(c.libelle).trimmed().isEmpty()
                                           ? QStringLiteral("Veuillez remplir le libellé.")
                                           : QStringLiteral("Ce service existe déjà."));
            }
            // The count alone would miss a refused edit: when service 1 asks for number 2, the
            // list keeps its length either way. IsModified and the table read again cover that
            // case.
            EXPECT_EQ(services.Count(), count);
            EXPECT_FALSE(services.IsModified());
            EXPECT_EQ(Services(), avant);
        } else {
            // No Save follows in the test: the row must be in the table as soon as
            // EnregistreService returns.
            TRepasService *s = EnregistreService(services, courant, QString::fromUtf8(c.numero),
                                                 QString::fromUtf8(c.libelle));
            EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_SERVICE WHERE REPAS_SERVICE_ID = %1 AND "
                                         "NUMERO_SERVICE = %2")
                              .arg(s->Id)
                              .arg(c.numero)),
                      1);
            EXPECT_TRUE(Services().contains(QString::fromUtf8(c.libelle)));
        }
    }
    // Two services from the fixture plus the one from the last case. The rename adds no row, and
    // neither do the four refusals.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_SERVICE")), 3);
}

TEST_F(ListesParamRepas, NumeroDeServiceNonEntierEtRefusDeDroitNeChangentRien)
{
    TRepasServices services;
    TRepasService *premier = services.FindByNumero(1);
    // "2a" must be refused as a whole, not read as 2. The number is then checked on the item
    // itself, which must not be half changed.
    EXPECT_THROW(EnregistreService(services, premier, QStringLiteral("2a"), QStringLiteral("X")),
                 EConvertError);
    EXPECT_EQ(premier->NUMERO_SERVICE, 1);

    TUser lecture = UtilisateurTousDroits();
    // Only this right is withdrawn, so the two EDroitRefuse below depend on it alone. Numbers 7
    // and 8 and their labels are free, which rules out a refusal for a duplicate.
    lecture.DroitModification = false;
    SessionDroits session(lecture);
    EXPECT_THROW(EnregistreService(services, premier, QStringLiteral("7"), QStringLiteral("Tardif")),
                 EDroitRefuse);
    EXPECT_THROW(EnregistreService(services, nullptr, QStringLiteral("8"), QStringLiteral("Nuit")),
                 EDroitRefuse);
    // The items are those stored: a later save writes nothing of the refusal.
    EXPECT_EQ(premier->NUMERO_SERVICE, 1);
    EXPECT_EQ(premier->LIBELLE, QStringLiteral("Premier service"));
    EXPECT_EQ(services.Count(), 2);
    EXPECT_FALSE(services.IsModified());
    EXPECT_EQ(Services(), QStringLiteral("1 Premier service|2 Second service"));
}

TEST_F(ListesParamRepas, CongesAuxBornesDeLAnneeEtDatesInversees)
{
    // The year 2024 runs from Monday 26 August 2024 to Friday 4 July 2025.
    struct Cas
    {
        const char *nom;
        // An empty fin stands for a holiday of one day.
        TDateTime debut, fin;
        const char *message; // null: accepted
    };
    const QString horsAnnee =
        QStringLiteral("Les dates de congés introduite se trouvent en dehors de l'année scolaire");
    // Both bounds of the year are included. The period from 30 June to 7 July starts inside but
    // ends three days after 4 July, so it is refused as a whole. An end equal to the start is
    // accepted; only an earlier one is an error.
    const Cas cas[] = {
        {"premier jour", LprJour(2024, 8, 26), {}, nullptr},
        {"veille du premier jour", LprJour(2024, 8, 25), {}, "hors"},
        {"dernier jour", LprJour(2025, 7, 4), {}, nullptr},
        {"15 juillet", LprJour(2025, 7, 15), {}, "hors"},
        {"période finissant après l'année", LprJour(2025, 6, 30), LprJour(2025, 7, 7), "hors"},
        {"fin avant le début", LprJour(2025, 3, 10), LprJour(2025, 3, 7),
         "La date de fin doit être postérieure à la date de début."},
        {"période d'un jour", LprJour(2025, 3, 10), LprJour(2025, 3, 10), nullptr},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TConges conges(kMealsAnnee);
        // Counted again for each case because accepted holidays stay in the table: it is 1 for the
        // second case and 2 for the three refusals that follow the last day.
        const int avant = Int(QStringLiteral("SELECT COUNT(*) FROM CONGES"));
        // Adds 0.6 of a day, 14:24, to the start. The checks must ignore that time: otherwise 4
        // July at 14:24 would fall after the last day, and the one-day period of 10 March would
        // end before it starts.
        const TCongeSaisi saisie{c.debut + 0.6, c.fin, QStringLiteral("Cuisine fermée")};
        if (!c.message) {
            TConge *conge = EnregistreConge(conges, nullptr, saisie);
            EXPECT_EQ(conge->DATE_DEBUT, c.debut); // no time of day kept
            // A holiday created from the meal settings carries both meal flags and concerns no
            // type of teaching.
            EXPECT_EQ(
                Int(QStringLiteral("SELECT COUNT(*) FROM CONGES WHERE CONGE_ID = %1 AND FLG_REPAS = 1 AND "
                                   "AJOUT_MODULE_REPAS = 1 AND TYPE_ENSEIGNEMENT_CONCERNE = 0")
                        .arg(conge->Id)),
                1);
            continue;
        }
        try {
            EnregistreConge(conges, nullptr, saisie);
            ADD_FAILURE() << "accepté";
        } catch (const Exception &e) {
            // "hors" is a short mark in the table of cases for the long message held in horsAnnee;
            // other texts are compared as they stand.
            EXPECT_EQ(e.Message(), QLatin1String(c.message) == QLatin1String("hors")
                                       ? horsAnnee
                                       : QString::fromUtf8(c.message));
        }
        EXPECT_EQ(conges.Count(), avant);
        EXPECT_FALSE(conges.IsModified());
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM CONGES")), avant);
    }
}

TEST_F(ListesParamRepas, CongeDUnJourEtCongeScolaireModifie)
{
    const int scolaire = CongeScolaire(LprJour(2024, 10, 28), LprJour(2024, 11, 1));
    TConges conges(kMealsAnnee);
    TConge *unJour = EnregistreConge(conges, nullptr, {LprJour(2025, 2, 14), {}, QStringLiteral("Grève")});
    // A holiday entered without an end keeps DATE_FIN empty; the start isn't copied into it.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT DATE_FIN FROM CONGES WHERE CONGE_ID = %1").arg(unJour->Id)).toString(),
        QString());

    TConge *automne = nullptr;
    for (TConge *c : CongesParDate(conges))
        if (c->Id == scolaire)
            automne = c;
    ASSERT_NE(automne, nullptr);
    EXPECT_EQ(CongesParDate(conges).first(), automne);
    // Moves the end from 1 November to 31 October and changes the label on the school's own row,
    // whose Id stays the same.
    EnregistreConge(conges, automne,
                    {LprJour(2024, 10, 28), LprJour(2024, 10, 31), QStringLiteral("Toussaint")});
    // Still a school holiday: it keeps its place in the school calendar.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM CONGES WHERE CONGE_ID = %1 AND FLG_REPAS = 1 AND "
                                 "COALESCE(AJOUT_MODULE_REPAS, 0) = 0 AND LIBELLE = 'Toussaint'")
                      .arg(scolaire)),
              1);
    // A new list, to judge the stored rows. The school's holiday still closes the school on 30
    // October, while the meal holiday of 14 February counts as a holiday but leaves that day a
    // school day.
    TConges relu(kMealsAnnee);
    EXPECT_TRUE(relu.IsJourNonScolaire(LprJour(2024, 10, 30)));
    EXPECT_TRUE(relu.IsJourConge(LprJour(2025, 2, 14)));
    EXPECT_FALSE(relu.IsJourNonScolaire(LprJour(2025, 2, 14)));

    // A refused edit gives the item back as it was.
    EXPECT_THROW(
        EnregistreConge(conges, automne, {LprJour(2024, 10, 28), LprJour(2025, 8, 1), QStringLiteral("X")}),
        ECongeInvalid);
    EXPECT_EQ(automne->LIBELLE, QStringLiteral("Toussaint"));
    EXPECT_EQ(automne->DATE_FIN, LprJour(2024, 10, 31));
    EXPECT_FALSE(conges.IsModified());

    SupprimeConge(conges, unJour);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM CONGES")), 1);
}

TEST_F(ListesParamRepas, CongeRefuseSansDroitResteEnPlace)
{
    // Entered before the right is withdrawn, so that there is a holiday to try to remove.
    const int scolaire = CongeScolaire(LprJour(2024, 12, 23), LprJour(2025, 1, 3));
    TConges conges(kMealsAnnee);
    TUser lecture = UtilisateurTousDroits();
    lecture.DroitModification = false;
    SessionDroits session(lecture);
    EXPECT_THROW(SupprimeConge(conges, conges.GetItem(0)), EDroitRefuse);
    ASSERT_EQ(conges.Count(), 1);
    EXPECT_EQ(conges.GetItem(0)->Id, scolaire);
    // A refused removal must leave nothing in Deleted either, besides keeping the item in the
    // list.
    EXPECT_TRUE(conges.Deleted.isEmpty());
    // The same entry is accepted in the test above, so only the missing right can refuse it here.
    EXPECT_THROW(EnregistreConge(conges, nullptr, {LprJour(2025, 2, 14), {}, QStringLiteral("Grève")}),
                 EDroitRefuse);
    EXPECT_EQ(conges.Count(), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM CONGES")), 1);
}

TEST_F(ListesParamRepas, MachinesParTypeSousLeurSurnomOuLeurNom)
{
    // The second number is the type. Machines 1 and 4 are reservation kiosks, machine 2 is a touch
    // till, and machine 3 must appear in neither list. A nickname made of blanks counts as none,
    // so machine 2 shows its name.
    const QList<TMachineLigne> machines = {{1, 1, QStringLiteral("PC-HALL"), QStringLiteral("HALL")},
                                           {2, 2, QStringLiteral("PC-CAISSE"), QStringLiteral("   ")},
                                           {3, 3, QStringLiteral("PC-AUTRE"), QString()},
                                           {4, 1, QStringLiteral("PC-COUR"), QString()}};
    QStringList bornes, caisses;
    for (const TMachineLigne &m : MachinesDuType(machines, kBorneReservation))
        bornes << LibelleMachine(m);
    for (const TMachineLigne &m : MachinesDuType(machines, kCaisseTactile))
        caisses << LibelleMachine(m);
    EXPECT_EQ(bornes, QStringList({QStringLiteral("HALL"), QStringLiteral("PC-COUR")}));
    EXPECT_EQ(caisses, QStringList{QStringLiteral("PC-CAISSE")});

    // A size of 0 is shown as 160, and other sizes as they are. Reading "160" back gives 160, not
    // 0.
    EXPECT_EQ(TailleBoutonsAffichee(0), QStringLiteral("160"));
    EXPECT_EQ(TailleBoutonsAffichee(120), QStringLiteral("120"));
    EXPECT_EQ(TailleBoutonsSaisie(QStringLiteral("160")), 160);
    // The last character is the letter O: the entry must be refused, not read as 16.
    EXPECT_THROW(TailleBoutonsSaisie(QStringLiteral("16O")), EConvertError);
}

} // namespace
