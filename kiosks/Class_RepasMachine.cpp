/*
 * Keeps the list of kiosk machines stored in REPAS_MACHINE, one row per computer and Windows user,
 * where an empty user stands for any user of the computer. The collection side describes its
 * query, turns rows into items and writes edited items back through the shared Query, while the
 * two Find methods search the loaded items only. Registration goes straight to the table with its
 * own statements and leaves the loaded items untouched. Both sides take the lowest matching id
 * first, and this shared order makes them agree on which row belongs to a kiosk.
 */
#include "kiosks/Class_RepasMachine.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"

#include <utility>
#include <vector>

// The four values are matched by position, so their order must stay that of the fields in
// TPosteBorne: address, Windows user, computer name, version. The first two identify the row in
// RegisterMachine, the other two are refreshed in it.
TPosteBorne PosteCourant()
{
    return {GetMacAddress(), GetWindowsUserName(), GetComputerNameStr(), GetVersionApplication()};
}

TRepasMachines::TRepasMachines()
{
    Load();
}

void TRepasMachines::SetSQL()
{
    // In the order the rows were made, so that the collection finds the row
    // that the kiosk's registration finds.
    SelectSQL = QStringLiteral("SELECT * FROM REPAS_MACHINE ORDER BY REPAS_MACHINE_ID");
    KeyField = QStringLiteral("REPAS_MACHINE_ID");
    // Same counter as the one RegisterMachine draws from, so that ids given by either route cannot
    // collide.
    CounterName = QStringLiteral("REPAS_MACHINE");
}

// Reads from the query's current row to its end and appends in that order, so item positions
// follow ascending ids. Nothing is cleared here: items already in the list would stay in front.
void TRepasMachines::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *m = new TRepasMachine;
        Items.append(m);
        m->Id = q.FieldByName(QStringLiteral("REPAS_MACHINE_ID")).AsInteger();
        m->ADRESSE_MAC = q.FieldByName(QStringLiteral("ADRESSE_MAC")).AsString();
        m->NOM_MACHINE = q.FieldByName(QStringLiteral("NOM_MACHINE")).AsString();
        m->USER_WINDOWS = q.FieldByName(QStringLiteral("USER_WINDOWS")).AsString();
        m->SURNOM_MACHINE = q.FieldByName(QStringLiteral("SURNOM_MACHINE")).AsString();
        m->TYPE_BORNE = q.FieldByName(QStringLiteral("TYPE_BORNE")).AsInteger();
        m->TYPE_MACHINE = q.FieldByName(QStringLiteral("TYPE_MACHINE")).AsInteger();
        m->MODE_BORNE_COMMANDE = q.FieldByName(QStringLiteral("MODE_BORNE_COMMANDE")).AsInteger();
        m->SECONDE_TIME_OUT = q.FieldByName(QStringLiteral("SECONDE_TIME_OUT")).AsInteger();
        m->SECONDE_AFFICHAGE_SOLDE = q.FieldByName(QStringLiteral("SECONDE_AFFICHAGE_SOLDE")).AsInteger();
        m->SECONDE_REFRESH_ECOLE = q.FieldByName(QStringLiteral("SECONDE_REFRESH_ECOLE")).AsInteger();
        m->MODE_CAISSE = q.FieldByName(QStringLiteral("MODE_CAISSE")).AsInteger();
        m->REPAS_MULTIPLE_DEFAUT = q.FieldByName(QStringLiteral("REPAS_MULTIPLE_DEFAUT")).AsInteger();
        m->LIMITATION_SERVICE = q.FieldByName(QStringLiteral("LIMITATION_SERVICE")).AsInteger();
        m->NUM_DOC = q.FieldByName(QStringLiteral("NUM_DOC")).AsInteger();
        m->RESTAURANT_ID = q.FieldByName(QStringLiteral("RESTAURANT_ID")).AsInteger();
        m->FLG_NEW_PERSONNEL = FlagIsOne(q.FieldByName(QStringLiteral("FLG_NEW_PERSONNEL")));
        m->FLG_NEW_ELEVE = FlagIsOne(q.FieldByName(QStringLiteral("FLG_NEW_ELEVE")));
        m->LOCALISATION = q.FieldByName(QStringLiteral("LOCALISATION")).AsString();
        m->VERSION_QUIO = q.FieldByName(QStringLiteral("VERSION_QUIO")).AsString();
        m->ONLY_SANDWICH = FlagIsOne(q.FieldByName(QStringLiteral("ONLY_SANDWICH")));
        m->MULTI_SUPPLEMENT = FlagIsOne(q.FieldByName(QStringLiteral("MULTI_SUPPLEMENT")));
        m->ACTIVE_BOUTON_WINDOWS = FlagIsOne(q.FieldByName(QStringLiteral("ACTIVE_BOUTON_WINDOWS")));
        m->MULTI_REPAS_RESERVATION = FlagIsOne(q.FieldByName(QStringLiteral("MULTI_REPAS_RESERVATION")));
        m->TAILLE_BTN_SUPP = q.FieldByName(QStringLiteral("TAILLE_BTN_SUPP")).AsInteger();
        m->SCAN_ANDROID = FlagIsOne(q.FieldByName(QStringLiteral("SCAN_ANDROID")));
        m->AFFICHE_BOUTON_COMMANDE_JOUR =
            FlagIsOne(q.FieldByName(QStringLiteral("AFFICHE_BOUTON_COMMANDE_JOUR")));
        m->MULTIPLE_REPAS = FlagIsOne(q.FieldByName(QStringLiteral("MULTIPLE_REPAS")));
        m->PUSH_BTN_MULTI_REPAS = FlagIsOne(q.FieldByName(QStringLiteral("PUSH_BTN_MULTI_REPAS")));
        m->ACHAT_PERSONNE_EXTERNE = FlagIsOne(q.FieldByName(QStringLiteral("ACHAT_PERSONNE_EXTERNE")));
        m->MODE_RESEAU = FlagIsOne(q.FieldByName(QStringLiteral("MODE_RESEAU")));
        m->MULTI_RECEPTION_RESERVATION =
            FlagIsOne(q.FieldByName(QStringLiteral("MULTI_RECEPTION_RESERVATION")));
        q.Next();
    }
}

// Copies item `index`, a position in the list and not an id, into the current record of Query;
// putting the query on the right record in edit state, and posting it, is left to the caller.
// Several loaded fields are not written, among them TYPE_MACHINE, the SECONDE_ delays, MODE_RESEAU
// and VERSION_QUIO, so changing them on an item does not reach the table through here.
void TRepasMachines::WriteItem(int index)
{
    const TRepasMachine *m = GetMachine(index);
    TQuery &q = *Query;
    SetFieldText(q.FieldByName(QStringLiteral("ADRESSE_MAC")), m->ADRESSE_MAC);
    SetFieldText(q.FieldByName(QStringLiteral("NOM_MACHINE")), m->NOM_MACHINE);
    // Left empty, the row serves every user of that computer, in FindMachine as in
    // RegisterMachine.
    SetFieldText(q.FieldByName(QStringLiteral("USER_WINDOWS")), m->USER_WINDOWS);
    SetFieldText(q.FieldByName(QStringLiteral("SURNOM_MACHINE")), m->SURNOM_MACHINE);
    q.FieldByName(QStringLiteral("TYPE_BORNE")).SetAsInteger(m->TYPE_BORNE);
    q.FieldByName(QStringLiteral("RESTAURANT_ID")).SetAsInteger(m->RESTAURANT_ID);
    // Kiosk flags are stored 1 or 0.
    q.FieldByName(QStringLiteral("FLG_NEW_PERSONNEL")).SetAsInteger(m->FLG_NEW_PERSONNEL ? 1 : 0);
    q.FieldByName(QStringLiteral("FLG_NEW_ELEVE")).SetAsInteger(m->FLG_NEW_ELEVE ? 1 : 0);
    SetFieldText(q.FieldByName(QStringLiteral("LOCALISATION")), m->LOCALISATION);
    q.FieldByName(QStringLiteral("TAILLE_BTN_SUPP")).SetAsInteger(m->TAILLE_BTN_SUPP);
    // Only the settings the meal settings edit; the columns shown there
    // alone stay as the kiosk wrote them.
    const std::pair<const char *, bool> flags[] = {
        {"ONLY_SANDWICH", m->ONLY_SANDWICH},
        {"MULTI_SUPPLEMENT", m->MULTI_SUPPLEMENT},
        {"ACTIVE_BOUTON_WINDOWS", m->ACTIVE_BOUTON_WINDOWS},
        {"MULTI_REPAS_RESERVATION", m->MULTI_REPAS_RESERVATION},
        {"SCAN_ANDROID", m->SCAN_ANDROID},
        {"AFFICHE_BOUTON_COMMANDE_JOUR", m->AFFICHE_BOUTON_COMMANDE_JOUR},
    };
    for (const auto &[name, on] : flags)
        q.FieldByName(QString::fromLatin1(name)).SetAsInteger(on ? 1 : 0);
}

TRepasMachine *TRepasMachines::AddMachine(TRepasMachine *machine)
{
    TDistributor::Add(machine);
    return machine;
}

// Ignores the user: with several rows for one address, the first in list order wins. The
// comparison is exact, case included; null when nothing matches.
TRepasMachine *TRepasMachines::FindByMac(const QString &mac) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetMachine(i)->ADRESSE_MAC == mac)
            return GetMachine(i);
    return nullptr;
}

// The first row that fits wins, not the most precise one. With row 3 for any user and row 7 for
// this user, both at the same address, row 3 is returned; were the user's own row number 2, it
// would come first. Null when no row fits.
TRepasMachine *TRepasMachines::FindMachine(const QString &mac, const QString &user) const
{
    for (int i = 0; i < Count(); ++i) {
        TRepasMachine *m = GetMachine(i);
        if (m->ADRESSE_MAC == mac && (m->USER_WINDOWS.isEmpty() || m->USER_WINDOWS == user))
            return m;
    }
    return nullptr;
}

namespace {
// A settings column and its value; flags and delays share the int, flags as 1 or 0.
struct RepasMachineValeur
{
    const char *colonne;
    int valeur;
};

// The settings a kiosk may send along when it registers. The column names are pasted into the SQL
// text and also form the parameter names, so they must remain constants of the code. A column
// added here is carried into both the UPDATE and the upsert without further change.
std::vector<RepasMachineValeur> RepasMachineReglagesTerminal(const TRepasMachine &r)
{
    return {{"ONLY_SANDWICH", r.ONLY_SANDWICH ? 1 : 0},
            {"MULTI_SUPPLEMENT", r.MULTI_SUPPLEMENT ? 1 : 0},
            {"ACTIVE_BOUTON_WINDOWS", r.ACTIVE_BOUTON_WINDOWS ? 1 : 0},
            {"MULTI_REPAS_RESERVATION", r.MULTI_REPAS_RESERVATION ? 1 : 0},
            {"MODE_BORNE_COMMANDE", r.MODE_BORNE_COMMANDE},
            {"SECONDE_TIME_OUT", r.SECONDE_TIME_OUT},
            {"SECONDE_AFFICHAGE_SOLDE", r.SECONDE_AFFICHAGE_SOLDE},
            {"SECONDE_REFRESH_ECOLE", r.SECONDE_REFRESH_ECOLE}};
}
} // namespace

// Returns the id of the row that stands for this kiosk, created if need be. Without `reglages` the
// settings columns are left alone on an existing row; without `db` the statements run on the data
// module's own database. Raises an Exception when no id can be drawn or the row cannot be read
// back.
int TRepasMachines::RegisterMachine(const TPosteBorne &poste, int typeBorne, const TRepasMachine *reglages,
                                    TDatabase *db)
{
    ExigeDroit({.Module = ModuleDroit::Repas});
    if (!db)
        db = DataModule1->DBItm;
    const std::vector<RepasMachineValeur> reglagesTerminal =
        reglages ? RepasMachineReglagesTerminal(*reglages) : std::vector<RepasMachineValeur>{};
    // Binds what the UPDATE and the INSERT have in common; the id, address and user are bound by
    // each caller.
    const auto lie = [&](TQuery &q) {
        q.ParamByName(QStringLiteral("sNom")).SetAsString(poste.NOM_MACHINE);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(typeBorne);
        q.ParamByName(QStringLiteral("sVersion")).SetAsString(poste.VERSION_QUIO);
        for (const RepasMachineValeur &v : reglagesTerminal)
            q.ParamByName(QStringLiteral("i") + QLatin1String(v.colonne)).SetAsInteger(v.valeur);
    };

    // A row for any user of the computer (the meal settings store its empty
    // user as NULL), made before this user's own, is the one the kiosk
    // finds: it is refreshed and keeps its empty user.
    TQuery cherche(db);
    cherche.SQL().Add(QStringLiteral("SELECT REPAS_MACHINE_ID, USER_WINDOWS FROM REPAS_MACHINE WHERE ADRESSE_MAC = "
                                     ":sMac AND (USER_WINDOWS = :sUser OR USER_WINDOWS = '' OR USER_WINDOWS IS NULL) "
                                     "ORDER BY REPAS_MACHINE_ID"));
    cherche.ParamByName(QStringLiteral("sMac")).SetAsString(poste.ADRESSE_MAC);
    cherche.ParamByName(QStringLiteral("sUser")).SetAsString(poste.USER_WINDOWS);
    cherche.Open();
    // Only the lowest id decides, and the test counts on a NULL user reading as empty text. If
    // that first row is the user's own, the upsert below finds it by its key and updates it.
    if (!cherche.Eof() && cherche.Fields(1).AsString().isEmpty()) {
        const int id = cherche.Fields(0).AsInteger();
        cherche.Close();
        QString sets = QStringLiteral("NOM_MACHINE = :sNom, TYPE_BORNE = :iType, VERSION_QUIO = :sVersion");
        // Both %1 take the column name: SECONDE_TIME_OUT gives ", SECONDE_TIME_OUT =
        // :iSECONDE_TIME_OUT", the parameter name that `lie` builds.
        for (const RepasMachineValeur &v : reglagesTerminal)
            sets += QStringLiteral(", %1 = :i%1").arg(QLatin1String(v.colonne));
        TQuery maj(db);
        maj.SQL().Add(QStringLiteral("UPDATE REPAS_MACHINE SET %1 WHERE REPAS_MACHINE_ID = :iId").arg(sets));
        lie(maj);
        maj.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        maj.ExecSQL();
        return id;
    }
    cherche.Close();

    // Otherwise one upsert: two kiosks of the computer starting together
    // make one row.
    const int nouveau = DataModule1->NextCounter(QStringLiteral("REPAS_MACHINE"));
    // The number is drawn before it is known whether a row will be inserted, so an upsert that
    // ends as an update leaves a gap in the ids.
    if (nouveau <= 0)
        throw Exception(QStringLiteral("Le compteur de table REPAS_MACHINE n'existe pas !"));
    QString colonnes = QStringLiteral("REPAS_MACHINE_ID, ADRESSE_MAC, USER_WINDOWS, NOM_MACHINE, TYPE_BORNE, "
                                      "VERSION_QUIO, FLG_NEW_PERSONNEL, FLG_NEW_ELEVE");
    QString valeurs = QStringLiteral(":iId, :sMac, :sUser, :sNom, :iType, :sVersion, 0, 0");
    // The id and both FLG_NEW_ flags are absent on purpose from this part: a kiosk registering
    // again keeps its id and any flag still set, while a new row starts with both at 0.
    QString miseAJour = QStringLiteral("NOM_MACHINE = excluded.NOM_MACHINE, TYPE_BORNE = excluded.TYPE_BORNE, "
                                       "VERSION_QUIO = excluded.VERSION_QUIO");
    // The three texts grow together, since columns and values pair up by position.
    for (const RepasMachineValeur &v : reglagesTerminal) {
        const QString c = QLatin1String(v.colonne);
        colonnes += QStringLiteral(", ") + c;
        valeurs += QStringLiteral(", :i") + c;
        miseAJour += QStringLiteral(", %1 = excluded.%1").arg(c);
    }
    TQuery ajout(db);
    // ON CONFLICT needs a unique key on exactly these two columns. An any-user row would not
    // conflict with a named user's, hence the search made beforehand.
    ajout.SQL().Add(QStringLiteral("INSERT INTO REPAS_MACHINE (%1) VALUES (%2) ON CONFLICT (ADRESSE_MAC, "
                                   "USER_WINDOWS) DO UPDATE SET %3")
                        .arg(colonnes, valeurs, miseAJour));
    lie(ajout);
    ajout.ParamByName(QStringLiteral("iId")).SetAsInteger(nouveau);
    ajout.ParamByName(QStringLiteral("sMac")).SetAsString(poste.ADRESSE_MAC);
    ajout.ParamByName(QStringLiteral("sUser")).SetAsString(poste.USER_WINDOWS);
    ajout.ExecSQL();

    // The id is read back because `nouveau` may not have been used: if 12 was drawn but row 7
    // already held this address and user, 7 is the answer.
    TQuery relue(db);
    relue.SQL().Add(QStringLiteral("SELECT REPAS_MACHINE_ID FROM REPAS_MACHINE WHERE ADRESSE_MAC = :sMac AND "
                                   "USER_WINDOWS = :sUser"));
    relue.ParamByName(QStringLiteral("sMac")).SetAsString(poste.ADRESSE_MAC);
    relue.ParamByName(QStringLiteral("sUser")).SetAsString(poste.USER_WINDOWS);
    relue.Open();
    if (relue.Eof())
        throw Exception(QStringLiteral("La borne n'a pas pu être enregistrée dans la liste des machines."));
    return relue.Fields(0).AsInteger();
}

// Sets the flag on every row of the table, loaded or not, with a single UPDATE that has no WHERE.
// It asks for the Personnel right, unlike registration, which asks for the Repas one.
void TRepasMachines::MarqueNouveauPersonnel()
{
    ExigeDroit({.Module = ModuleDroit::Personnel});
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("UPDATE REPAS_MACHINE SET FLG_NEW_PERSONNEL = :nFlag"));
    q.ParamByName(QStringLiteral("nFlag")).SetAsInteger(1);
    q.ExecSQL();
    // The items are not rebuilt here, so they are brought in line by hand; otherwise WriteItem
    // would put the old 0 back at the next save.
    for (int i = 0; i < Count(); ++i)
        GetMachine(i)->FLG_NEW_PERSONNEL = true;
    // Our own change, not another workstation's: the rows are read afresh so
    // that a later save of an item starts from them.
    Query->Close();
    Query->Open();
}
