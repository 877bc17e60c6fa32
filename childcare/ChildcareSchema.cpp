#include "childcare/ChildcareSchema.h"

#include "core/CoreSchema.h"
#include "model/school/SchoolSchema.h"
#include "platform/Schema.h"

namespace {

QString ChildcareTexte(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Created whatever PRJ_GARDER says: the switch governs the windows, and a
// school that turns childcare on later finds its tables in place.
void RegisterChildcareSchema()
{
    RegisterSchoolSchema();
    const auto S = ChildcareTexte;
    SchemaModule m;
    m.name = S("childcare");
    // 2: tariffs, weekly activities and the presence deletion log.
    // 3: the school outings and their pupils.
    m.version = 3;

    // Refunds and outgoing transfers are negative rows: the account is the
    // plain sum. Identifier columns hold 0 for none; FLG_REMBOURSEMENT 1 or 0.
    m.tables.push_back({S("GARDERIE_PAIEMENT"),
                        {Int(S("GARDERIE_PAIEMENT_ID"), true), Int(S("ELEVE_ID"), true), Money(S("MONTANT"), true),
                         Int(S("TYPE_PAIEMENT"), true), DateTime(S("DATE_PAIEMENT"), true),
                         Text(S("REMARQUE"), 250), Int(S("EXTRAIT_ID")), Int(S("ANNEE_SCOLAIRE")),
                         Int(S("FLG_REMBOURSEMENT")), Int(S("PARENT_PAIEMENT_ID")), Int(S("TRANSFERT_LIER_ID")),
                         Int(S("MODULE_TYPE_TRANSFERT"))},
                        {S("GARDERIE_PAIEMENT_ID")},
                        {{S("ANNEE_SCOLAIRE"), S("ELEVE_ID")}, {S("EXTRAIT_ID")}}});

    // No school-year column: a presence belongs to the year its day falls in.
    // MONTANT is fixed when the row is made.
    m.tables.push_back({S("PRESENCES"),
                        {Int(S("PRESENCE_ID"), true), Int(S("ELEVE_ID"), true), Int(S("TYPE_PRESENCE"), true),
                         DateTime(S("DATE_RELEVE"), true), DateTime(S("HEURE_ENTREE"), true),
                         DateTime(S("HEURE_SORTIE"), true), Text(S("CODE_IMPLANTATION"), 10), Money(S("MONTANT")),
                         Text(S("CODE_USER"), 10), DateTime(S("DATE_ENREGISTREMENT"))},
                        {S("PRESENCE_ID")},
                        {{S("ELEVE_ID")}, {S("DATE_RELEVE")}},
                        {{S("ELEVE_ID"), S("DATE_RELEVE"), S("HEURE_ENTREE"), S("HEURE_SORTIE")}}});

    // School-wide: tariffs carry no school year. An empty site code is stored
    // as NULL, which the uniqueness counts as the empty code.
    m.tables.push_back({S("TARIF_GARDERIE"),
                        {Int(S("TARIF_GARDERIE_ID"), true), Int(S("TYPE_FAMILLE"), true), Int(S("TYPE_JOUR"), true),
                         DateTime(S("HEURE_DEBUT_SCAN"), true), DateTime(S("HEURE_FIN_SCAN"), true),
                         Int(S("TYPE_FORFAIT")), Money(S("COUT")), Int(S("TYPE_SCAN")), Money(S("COUT_2E_ENFANT")),
                         Money(S("TARIF_1")), Money(S("TARIF_2")), Money(S("TARIF_3")),
                         Text(S("CODE_IMPLANTATION"), 10)},
                        {S("TARIF_GARDERIE_ID")},
                        {},
                        {{S("TYPE_FAMILLE"), S("TYPE_JOUR"), S("HEURE_DEBUT_SCAN"), S("HEURE_FIN_SCAN"),
                          S("(COALESCE(CODE_IMPLANTATION, ''))")}}});

    m.tables.push_back({S("ACTIVITES"),
                        {Int(S("ACTIVITE_ID"), true), Text(S("LIBELLE"), 250, true), Int(S("ANNEE_SCOLAIRE"), true),
                         DateTime(S("HEURE_DEBUT")), DateTime(S("HEURE_FIN")), DateTime(S("DATE_DEBUT"), true),
                         DateTime(S("DATE_FIN"), true)},
                        {S("ACTIVITE_ID")},
                        {{S("ANNEE_SCOLAIRE")}}});

    // No school year: an enrolment belongs to its activity's year.
    m.tables.push_back({S("ACTIVITES_ELEVES"),
                        {Int(S("ACTIVITE_ELEVE_ID"), true), Int(S("ELEVE_ID"), true), Int(S("ACTIVITE_ID"), true),
                         Int(S("FLG_LUNDI")), Int(S("FLG_MARDI")), Int(S("FLG_MERCREDI")), Int(S("FLG_JEUDI")),
                         Int(S("FLG_VENDREDI"))},
                        {S("ACTIVITE_ELEVE_ID")},
                        {{S("ACTIVITE_ID")}},
                        {{S("ELEVE_ID"), S("ACTIVITE_ID")}}});

    // The key comes from the counter: no identity column on both servers.
    m.tables.push_back({S("PRESENCES_SUPPRIMER"),
                        {Int(S("PRESENCE_SUPPRIMER_ID"), true), Int(S("PRESENCE_ID")), Int(S("ELEVE_ID")),
                         Int(S("TYPE_PRESENCE")), DateTime(S("DATE_RELEVE")), DateTime(S("HEURE_ENTREE")),
                         DateTime(S("HEURE_SORTIE")), Text(S("CODE_IMPLANTATION"), 10), Money(S("MONTANT")),
                         Text(S("CODE_USER"), 10), DateTime(S("DATE_ENREGISTREMENT")),
                         DateTime(S("DATE_SUPPRESSION")), Text(S("CODE_USER_SUPP"), 10), Text(S("NOM_MACHINE"), 50)},
                        {S("PRESENCE_SUPPRIMER_ID")},
                        {{S("DATE_SUPPRESSION")}}});

    // Outings: flags 1 or 0 and a missing date the date-time 0, as the other
    // readers of these rows expect. The name is kept unique by the wizard.
    {
        std::vector<ColumnDef> c = {
            Int(S("ACTIVITE_ID"), true), Text(S("NOM_ACTIVITE"), 250), Int(S("ANNEE_ACTIVITE"), true),
            DateTime(S("DATE_DEPART")), DateTime(S("HEURE_DEPART")), Text(S("LIEU_DEPART"), 250),
            DateTime(S("DATE_RETOUR")), DateTime(S("HEURE_RETOUR")), Text(S("LIEU_RETOUR"), 250),
            Int(S("ORGANISATEUR_ID")), Text(S("ORGANISATEUR_CODE"), 20), Money(S("COUT_AMICALE")),
            Money(S("COUT_SANS_AMICALE")), Int(S("TYPE_TRANSPORT")), Text(S("INFO_TRANSPORT"), 250),
            Memo(S("REMARQUE")), Text(S("ADRESSE"), 250), Text(S("NUMERO"), 20), Text(S("BOITE"), 20),
            Text(S("LOCALITE"), 100), Text(S("CODE_POSTAL"), 20), Text(S("PAYS"), 100), Text(S("TELEPHONE"), 50),
            Text(S("MAIL"), 250), Memo(S("RAISON"))};
        for (int i = 1; i <= 5; ++i)
            c.push_back(Text(S("ENCADREMENT") + QString::number(i), 250));
        for (int i = 1; i <= 7; ++i)
            c.push_back(Text(S("MATIERE") + QString::number(i), 250));
        for (ColumnDef d : {Memo(S("NOTE")), DateTime(S("DATE_DEMANDE")), DateTime(S("DATE_ACCEPTATION")),
                            Int(S("FLG_MODIF")), Int(S("FLG_REFUS")), Int(S("FRAIS_ID")),
                            Int(S("FLG_ACTIVITE_ECOLE")), DateTime(S("IMPRESSION_DATE")),
                            Text(S("IMPRESSION_USER"), 250)})
            c.push_back(d);
        m.tables.push_back({S("ACTIVITE"), std::move(c), {S("ACTIVITE_ID")},
                            {{S("ANNEE_ACTIVITE")}, {S("FRAIS_ID")}}});
    }

    // No unique key: the wizard keeps one row per pupil, activity and flag.
    m.tables.push_back({S("ACTIVITE_ELEVE"),
                        {Int(S("ACTIVITE_ELEVE_ID"), true), Int(S("ELEVE_ID"), true), Int(S("ACTIVITE_ID"), true),
                         Int(S("FLG_ETUDE"))},
                        {S("ACTIVITE_ELEVE_ID")},
                        {{S("ACTIVITE_ID")}, {S("ELEVE_ID")}}});

    // Safe again on a version-1 database: only missing counters are added.
    m.seed = [](TDatabase &db) {
        for (const char *counter : {"GARDERIE_PAIEMENT", "PRESENCES", "TARIF_GARDERIE", "ACTIVITES",
                                    "ACTIVITES_ELEVES", "PRESENCES_SUPPRIMER", "ACTIVITE", "ACTIVITE_ELEVE"})
            EnsureCounterRow(db, QString::fromLatin1(counter));
    };
    Schema::Register(std::move(m));
}
