#include "kiosks/KiosksSchema.h"

#include "core/CoreSchema.h"
#include "meals/MealsSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"

namespace {
QString BorneTexte(const char *text)
{
    return QString::fromLatin1(text);
}

// Rows an older program registered twice for one computer and user (the
// same kiosk starting twice at once) become the first of them, so that the
// unique index can be made; a reload request of a doubled row is kept.
void BorneFusionneMachinesDoubles(TDatabase &db)
{
    db.Execute(QStringLiteral("UPDATE REPAS_MACHINE SET USER_WINDOWS = '' WHERE USER_WINDOWS IS NULL AND "
                              "ADRESSE_MAC IS NOT NULL"));
    const QString groupes = QStringLiteral("FROM REPAS_MACHINE WHERE ADRESSE_MAC IS NOT NULL GROUP BY ADRESSE_MAC, "
                                           "USER_WINDOWS HAVING COUNT(*) > 1");
    for (const char *flag : {"FLG_NEW_PERSONNEL", "FLG_NEW_ELEVE"})
        db.Execute(QStringLiteral("UPDATE REPAS_MACHINE SET %1 = 1 WHERE REPAS_MACHINE_ID IN (SELECT "
                                  "MIN(REPAS_MACHINE_ID) %2 AND MAX(CASE WHEN %1 = 1 THEN 1 ELSE 0 END) = 1)")
                       .arg(QLatin1String(flag), groupes));
    db.Execute(QStringLiteral("DELETE FROM REPAS_MACHINE WHERE ADRESSE_MAC IS NOT NULL AND REPAS_MACHINE_ID NOT IN "
                              "(SELECT MIN(REPAS_MACHINE_ID) FROM REPAS_MACHINE WHERE ADRESSE_MAC IS NOT NULL "
                              "GROUP BY ADRESSE_MAC, USER_WINDOWS)"));
}
} // namespace

void RegisterKiosksSchema()
{
    RegisterMealsSchema();
    const auto S = BorneTexte;
    SchemaModule m;
    m.name = S("kiosks");
    // 3: one row per computer and user (unique index), doubles merged.
    // 4: APPAREIL_PHOTO, the photo date of each device family and site.
    m.version = 4;
    // One row per kiosk computer, found by its network address and user. The
    // two FLG_NEW_* columns ask the kiosk to read its staff or pupils again.
    m.tables.push_back({S("REPAS_MACHINE"),
                        {Int(S("REPAS_MACHINE_ID"), true),   Text(S("ADRESSE_MAC"), 30),
                         Text(S("NOM_MACHINE"), 100),         Text(S("USER_WINDOWS"), 100),
                         Text(S("SURNOM_MACHINE"), 100),      Text(S("LOCALISATION"), 200),
                         Int(S("TYPE_BORNE")),                Int(S("TYPE_MACHINE")),
                         Text(S("VERSION_QUIO"), 30),         Int(S("RESTAURANT_ID")),
                         Int(S("ONLY_SANDWICH")),             Int(S("MULTI_SUPPLEMENT")),
                         Int(S("ACTIVE_BOUTON_WINDOWS")),     Int(S("MULTI_REPAS_RESERVATION")),
                         Int(S("MODE_BORNE_COMMANDE")),       Int(S("SECONDE_TIME_OUT")),
                         Int(S("SECONDE_AFFICHAGE_SOLDE")),   Int(S("SECONDE_REFRESH_ECOLE")),
                         Int(S("TAILLE_BTN_SUPP")),           Int(S("MODE_CAISSE")),
                         Int(S("REPAS_MULTIPLE_DEFAUT")),     Int(S("MULTIPLE_REPAS")),
                         Int(S("PUSH_BTN_MULTI_REPAS")),      Int(S("AFFICHE_BOUTON_COMMANDE_JOUR")),
                         Int(S("MODE_RESEAU")),               Int(S("LIMITATION_SERVICE")),
                         Int(S("MULTI_RECEPTION_RESERVATION")), Int(S("ACHAT_PERSONNE_EXTERNE")),
                         Int(S("SCAN_ANDROID")),              Int(S("NUM_DOC")),
                         Int(S("FLG_NEW_PERSONNEL")),         Int(S("FLG_NEW_ELEVE"))},
                        {S("REPAS_MACHINE_ID")},
                        {},
                        {{S("ADRESSE_MAC"), S("USER_WINDOWS")}}});
    // The restaurants (kiosk locations); their counter is not named after the table.
    m.tables.push_back({S("REPAS_BORNE"), {Int(S("BORNE_ID"), true), Text(S("LIBELLE"), 100)}, {S("BORNE_ID")}, {}});
    // Up to when the devices of a family (1 tablets, 2 childcare readers,
    // 3 phone app) at a site hold the pupils' photos; server time.
    m.tables.push_back({S("APPAREIL_PHOTO"),
                        {Int(S("FAMILLE"), true), Text(S("CODE_IMPLANTATION"), 10, true), DateTime(S("DATE_PHOTOS"))},
                        {S("FAMILLE"), S("CODE_IMPLANTATION")},
                        {}});
    m.seed = [](TDatabase &db) {
        EnsureCounterRow(db, QStringLiteral("REPAS_MACHINE"));
        EnsureCounterRow(db, QStringLiteral("RESTAURANT"));
        BorneFusionneMachinesDoubles(db);
        // The plain index of the address, which the unique one replaces.
        db.Execute(QStringLiteral("DROP INDEX IF EXISTS IX_REPAS_MACHINE_1"));
    };
    // Doubles made since by an older program: merged now, the index is made
    // at the next check.
    m.uniqueIndexBlocked = [](TDatabase &db, const TableDef &, const QStringList &) {
        BorneFusionneMachinesDoubles(db);
    };
    Schema::Register(std::move(m));
}
