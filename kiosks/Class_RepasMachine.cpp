#include "kiosks/Class_RepasMachine.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"

#include <utility>

TRepasMachines::TRepasMachines()
{
    Load();
}

void TRepasMachines::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM REPAS_MACHINE");
    KeyField = QStringLiteral("REPAS_MACHINE_ID");
    CounterName = QStringLiteral("REPAS_MACHINE");
}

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

void TRepasMachines::WriteItem(int index)
{
    const TRepasMachine *m = GetMachine(index);
    TQuery &q = *Query;
    SetFieldText(q.FieldByName(QStringLiteral("ADRESSE_MAC")), m->ADRESSE_MAC);
    SetFieldText(q.FieldByName(QStringLiteral("NOM_MACHINE")), m->NOM_MACHINE);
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

void TRepasMachines::MarqueNouveauPersonnel()
{
    ExigeDroit({.Module = ModuleDroit::Personnel});
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("UPDATE REPAS_MACHINE SET FLG_NEW_PERSONNEL = :nFlag"));
    q.ParamByName(QStringLiteral("nFlag")).SetAsInteger(1);
    q.ExecSQL();
    for (int i = 0; i < Count(); ++i)
        GetMachine(i)->FLG_NEW_PERSONNEL = true;
    // Our own change, not another workstation's: the rows are read afresh so
    // that a later save of an item starts from them.
    Query->Close();
    Query->Open();
}
