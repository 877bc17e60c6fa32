#include "meals/MealsSchema.h"

#include "core/Class_LogTechnique.h"
#include "core/CoreSchema.h"
#include "model/school/SchoolSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

namespace {

QString MealsTexte(const char *text)
{
    return QString::fromUtf8(text);
}

// The columns a meal row has, live or archived.
std::vector<ColumnDef> MealRowColumns()
{
    const auto S = MealsTexte;
    std::vector<ColumnDef> c = {Int(S("REPAS_ELEVE_ID"), true), DateTime(S("DATE_REPAS"), true),
                                DateTime(S("HEURE_REPAS")),     Int(S("REPAS_TYPE_ID"), true),
                                Int(S("ELEVE_ID"), true),       Money(S("COUT")),
                                Int(S("FLG_REPAS_PRIS"))};
    for (int i = 1; i <= 10; ++i)
        c.push_back(Int(QStringLiteral("TYPE_SUPPLEMENT_%1").arg(i)));
    const std::vector<ColumnDef> rest = {
        Int(S("PERSONNEL_ID")),         Int(S("FLG_FACTURER")),      Int(S("FLG_RESERVATION")),
        Int(S("ANNEE_SCOLAIRE")),       Int(S("BORNE_ID")),          Text(S("CODE_RANGEE"), 10),
        Int(S("NUMERO")),               Int(S("ACHAT_BY_ID")),       Text(S("CODE_USER"), 10),
        DateTime(S("DATE_ENREGISTREMENT")), Int(S("FLG_FAIL_LMV")),  DateTime(S("DATE_RESERVATION")),
        DateTime(S("DATE_REPAS_PRIS")), Int(S("TYPE_REPAS_PRIS")),   Int(S("TYPE_RESERVATION")),
        Int(S("PROF_ID")),              Text(S("VERSION_QUIO"), 40), Text(S("MACHINE_PRIS"), 250),
        Text(S("MACHINE_RESERVATION"), 250), Int(S("ID_LMV")),       Text(S("IMPORTER_PAR"), 10),
        Int(S("NUMERO_TICKET")),        Int(S("NUMERO_COMMANDE")),   Int(S("LIGNE_COMMANDE")),
        Int(S("RESERVATION_FOR_RESTO_ID"))};
    c.insert(c.end(), rest.begin(), rest.end());
    return c;
}

// The sandwich numbers an older database gave twice on one day, for the
// technical log: the rows stay, and the unique index waits until the
// kitchen's labels are put right by hand.
void SignaleRangeesEnDouble(TDatabase &db)
{
    TQuery q(&db);
    q.SetRequestLive(false);
    q.SQL().Add(MealsTexte("SELECT DATE_REPAS, CODE_RANGEE, NUMERO, COUNT(*) FROM REPAS_ELEVE "
                           "WHERE DATE_REPAS IS NOT NULL AND CODE_RANGEE IS NOT NULL AND NUMERO IS NOT NULL "
                           "GROUP BY DATE_REPAS, CODE_RANGEE, NUMERO HAVING COUNT(*) > 1 "
                           "ORDER BY DATE_REPAS, CODE_RANGEE, NUMERO"));
    q.Open();
    QString message = MealsTexte("Numéros de sandwichs en double, gardés : ");
    int repris = 0;
    int total = 0;
    for (; !q.Eof(); q.Next(), ++total) {
        const QString ligne = MealsTexte("%1 %2%3 (%4 lignes)")
                                  .arg(q.Fields(0).AsDateTime().ToDate().toString(QStringLiteral("dd/MM/yyyy")),
                                       q.Fields(1).AsString().trimmed())
                                  .arg(q.Fields(2).AsInteger())
                                  .arg(q.Fields(3).AsInteger());
        const QString suite = (repris ? MealsTexte(" ; ") : QString()) + ligne;
        // Room kept for the count of the rest; the days stay in order.
        if (repris < total || message.size() + suite.size() + 30 > TLogTechnique::kLongueurMessage)
            continue;
        message += suite;
        ++repris;
    }
    if (total == 0)
        return;
    if (repris < total)
        message += MealsTexte(" ... et %1 autre(s)").arg(total - repris);
    WriteLogTechniqueOnce(db, kLogRangeesEnDoubleType, kLogRangeesEnDoubleAction, message, 1);
}

} // namespace

void RegisterMealsSchema()
{
    RegisterSchoolSchema();
    const auto S = MealsTexte;
    SchemaModule m;
    m.name = S("meals");
    m.version = 6;

    std::vector<ColumnDef> types = {Int(S("REPAS_TYPE_ID"), true), Text(S("LIBELLE"), 80, true),
                                    Money(S("MONTANT"), true),     Int(S("TYPE_FAMILLE")),
                                    Int(S("TYPE_REPAS")),          Int(S("TYPE_SUPPLEMENT")),
                                    Int(S("FLG_DEFAUT_SUPPLEMENT")), Int(S("FLG_INTERNE")),
                                    Int(S("FLG_EXTERNE")),         Int(S("FLG_PERSONNEL")),
                                    Int(S("FLG_FACTURER")),        Int(S("FLG_VISITEUR")),
                                    Int(S("FLG_RESERVATION")),     Int(S("FLG_RESTO")),
                                    Int(S("JOUR_EXCLUSIF")),       Int(S("JOUR_EXCLUSIF_2")),
                                    Int(S("JOUR_EXCLUSIF_3")),     Int(S("JOUR_EXCLUSIF_4"))};
    for (int i = 1; i <= 6; ++i)
        types.push_back(Money(QStringLiteral("TARIF_%1").arg(i)));
    for (const char *name : {"FLG_OBSOLETE"})
        types.push_back(Int(S(name)));
    types.push_back(Text(S("CODE"), 10));
    for (const char *name : {"FLG_CPAS", "FLG_REPAS_CLASSE", "FLG_LIMITATION", "RESTO_ID_1", "RESTO_ID_2",
                             "RESTO_ID_3", "RESTO_ID_4"})
        types.push_back(Int(S(name)));
    m.tables.push_back({S("REPAS_TYPE"), types, {S("REPAS_TYPE_ID")}, {}});

    m.tables.push_back({S("REPAS_ELEVE"),
                        MealRowColumns(),
                        {S("REPAS_ELEVE_ID")},
                        {{S("ELEVE_ID")},
                         {S("PERSONNEL_ID")},
                         {S("ELEVE_ID"), S("ANNEE_SCOLAIRE")},
                         {S("PERSONNEL_ID"), S("ANNEE_SCOLAIRE")},
                         {S("DATE_REPAS"), S("ANNEE_SCOLAIRE")},
                         {S("ANNEE_SCOLAIRE"), S("ELEVE_ID"), S("COUT")},
                         {S("ANNEE_SCOLAIRE"), S("PERSONNEL_ID"), S("COUT")},
                         {S("FLG_FAIL_LMV")},
                         {S("ID_LMV")}},
                        // A sandwich's shelf letter and number are given once a day and
                        // letter: two lists printed at once never share one. Rows without
                        // a letter hold NULL, which the index never compares.
                        {{S("DATE_REPAS"), S("CODE_RANGEE"), S("NUMERO")}}});
    // Closed years' meals, when the school archives them (ARCHIV_REP "1").
    m.tables.push_back({S("ARCHIVES_REPAS_ELEVE"),
                        MealRowColumns(),
                        {S("REPAS_ELEVE_ID")},
                        {{S("ANNEE_SCOLAIRE"), S("ELEVE_ID")}, {S("ANNEE_SCOLAIRE"), S("PERSONNEL_ID")}}});

    // Duplicate platform reservations the year's clean-up removed: the whole
    // row, and when it went.
    {
        std::vector<ColumnDef> tech = MealRowColumns();
        tech.push_back(DateTime(S("DATE_SUPPRESSION"), true));
        m.tables.push_back({S("TECH_REPAS_ELEVE"), std::move(tech), {S("REPAS_ELEVE_ID")}, {}});
    }

    m.tables.push_back({S("REPAS_PAIEMENT"),
                        {Int(S("REPAS_PAIEMENT_ID"), true), Int(S("ELEVE_ID"), true), Money(S("MONTANT"), true),
                         Int(S("TYPE_PAIEMENT"), true), DateTime(S("DATE_PAIEMENT"), true),
                         Text(S("REMARQUE"), 250), Int(S("EXTRAIT_ID")), Int(S("PERSONNEL_ID")),
                         Int(S("ANNEE_SCOLAIRE")), Int(S("FLG_REMBOURSEMENT")), Int(S("PARENT_PAIEMENT_ID")),
                         Int(S("TRANSFERT_LIER_ID")), Int(S("MODULE_TYPE_TRANSFERT")), Int(S("FLG_CPAS")),
                         Int(S("PAIEMENT_BY_ID")), Text(S("AJOUTER_PAR"), 10), DateTime(S("DATE_AJOUT")),
                         Int(S("FLG_REPORT_QUIO")), Money(S("MONTANT_ORIGINEL")),
                         Text(S("REFERENCE_RECHARGE"), 40)},
                        {S("REPAS_PAIEMENT_ID")},
                        {{S("ANNEE_SCOLAIRE"), S("ELEVE_ID")}, {S("ANNEE_SCOLAIRE"), S("PERSONNEL_ID")}},
                        // A terminal's top-up carries the reference of its pending-credit
                        // file: a credit tried again after a failure is never booked twice.
                        {{S("REFERENCE_RECHARGE")}}});

    m.tables.push_back({S("REPAS_SERVICE"),
                        {Int(S("REPAS_SERVICE_ID"), true), Int(S("NUMERO_SERVICE"), true),
                         Text(S("LIBELLE"), 100, true)},
                        {S("REPAS_SERVICE_ID")},
                        {}});

    // One presence a pupil and day.
    m.tables.push_back({S("PRESENCES_REPAS"),
                        {Int(S("ELEVE_ID"), true), DateTime(S("DATE_MIDI"), true), Int(S("TYPE_REPAS"), true)},
                        {S("ELEVE_ID"), S("DATE_MIDI")},
                        {{S("DATE_MIDI")}}});

    // Written by position (0 to 12): the column order is part of the log.
    m.tables.push_back({S("REPAS_ELEVE_SUPPRIMER"),
                        {Int(S("REPAS_ELEVE_SUPP_ID"), true), Int(S("REPAS_ELEVE_ID"), true),
                         DateTime(S("DATE_REPAS"), true), DateTime(S("HEURE_REPAS")), Int(S("REPAS_TYPE_ID"), true),
                         Int(S("ELEVE_ID"), true), Int(S("PERSONNEL_ID")), Money(S("COUT")),
                         DateTime(S("DATE_SUPPRESSION")), Text(S("CODE_USER"), 10), Int(S("PROF_ID")),
                         Text(S("NOM_MACHINE"), 50), Int(S("ANNEE_SCOLAIRE"))},
                        {S("REPAS_ELEVE_SUPP_ID")},
                        {{S("DATE_SUPPRESSION")}}});

    // Platform deletions not delivered yet: sent again with the queue, and
    // the import does not bring them back meanwhile.
    m.tables.push_back({S("REPAS_LMV_SUPPRESSION"),
                        {Int(S("REPAS_LMV_SUPPRESSION_ID"), true), Int(S("ELEVE_ID"), true),
                         Int(S("REPAS_TYPE_ID"), true), DateTime(S("DATE_REPAS"), true), Int(S("ID_LMV")),
                         DateTime(S("DATE_SUPPRESSION"), true)},
                        {S("REPAS_LMV_SUPPRESSION_ID")},
                        {{S("ELEVE_ID"), S("DATE_REPAS")}}});

    m.tables.push_back({S("GROUPE_PRODUIT"),
                        {Int(S("GROUPE_PRODUIT_ID"), true), Text(S("LIBELLE"), 250, true)},
                        {S("GROUPE_PRODUIT_ID")},
                        {}});
    m.tables.push_back({S("GROUPE_REPAS"),
                        {Int(S("GROUPE_REPAS_ID"), true), Int(S("GROUPE_PRODUIT_ID"), true),
                         Int(S("REPAS_TYPE_ID"), true)},
                        {S("GROUPE_REPAS_ID")},
                        {{S("GROUPE_PRODUIT_ID")}}});
    // The catalogue's pictures, by number; the list reads them without their bytes.
    m.tables.push_back({S("REPAS_IMAGE"),
                        {Int(S("REPAS_IMAGE_ID"), true), Int(S("NUMERO"), true), Int(S("CATEGORIE_TYPE")),
                         Blob(S("IMAGE_PNG")), Int(S("VERSION"), true)},
                        {S("REPAS_IMAGE_ID")},
                        {{S("NUMERO")}}});

    m.uniqueIndexBlocked = [](TDatabase &db, const TableDef &table, const QStringList &) {
        if (table.name == QLatin1String("REPAS_ELEVE"))
            SignaleRangeesEnDouble(db);
    };
    m.seed = [](TDatabase &db) {
        for (const char *counter : {"REPAS_TYPE", "REPAS_ELEVE", "REPAS_PAIEMENT", "REPAS_SERVICE", "GROUPE_PRODUIT",
                                    "GROUPE_REPAS", "REPAS_ELEVE_SUPPRIMER", "REPAS_LMV_SUPPRESSION", "REPAS_IMAGE"})
            EnsureCounterRow(db, QString::fromLatin1(counter));
        EnsureGlobalCounterRow(db, QStringLiteral("NUMERO_TICKET_REPAS"));
        EnsureGlobalCounterRow(db, QStringLiteral("NUMERO_COMMANDE_REPAS"));
        // The year's balances sum each person's meals grouped by person: with
        // every column they read in the index, the rows come in group order
        // without a sort and without a read of the table per meal.
        db.Execute(MealsTexte("CREATE INDEX IF NOT EXISTS IX_REPAS_ELEVE_SOLDES ON REPAS_ELEVE "
                              "(ANNEE_SCOLAIRE, ELEVE_ID, PERSONNEL_ID, COUT, FLG_FACTURER, REPAS_TYPE_ID)"));
        db.Execute(
            MealsTexte("CREATE INDEX IF NOT EXISTS IX_ARCHIVES_REPAS_ELEVE_SOLDES ON ARCHIVES_REPAS_ELEVE "
                       "(ANNEE_SCOLAIRE, ELEVE_ID, PERSONNEL_ID, COUT, FLG_FACTURER, REPAS_TYPE_ID)"));
        // The balances window's week: who ate lately, read from the index alone.
        db.Execute(MealsTexte("CREATE INDEX IF NOT EXISTS IX_REPAS_ELEVE_SEMAINE ON REPAS_ELEVE "
                              "(DATE_REPAS, ANNEE_SCOLAIRE, ELEVE_ID, PERSONNEL_ID)"));
    };
    Schema::Register(std::move(m));
}
