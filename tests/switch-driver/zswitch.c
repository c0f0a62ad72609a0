// SPDX-License-Identifier: GPL-2.0-only
/*
 * A board's Ethernet switch driver, as zorvex meets it, for testing zorvex
 * on a real kernel: two interfaces that share one switch.
 *
 * The MII requests reach clause-22 PHYs at the driver's PHY address OR-ed
 * with the port number. Each PHY has MMDs (devices 1, 3 and 7), which
 * registers 13 and 14 reach (IEEE 802.3 annex 22D). A clause-45 request
 * (phy_id with MDIO_PHY_ID_C45) meets one of three buses, by the port at its
 * address: port 0's PHY answers it from the MMDs; port 1's bus ignores the
 * flag, as some bus drivers of kernel 6.1 do, and makes a clause-22 access
 * of register reg_num & 0x1f at the address; the others' buses refuse it
 * with EOPNOTSUPP, as a bus without clause-45 operations does from 6.3. The private requests give the port count and enable,
 * disable and query the VLAN port mapping. Every answer, and a request that
 * is to fail, is set through the module's parameters, which stay writable
 * under /sys/module/zswitch/parameters/, so that one boot covers every case.
 *
 * The kernel refuses the MII requests to a caller without CAP_NET_ADMIN; the
 * private ones it leaves to the driver. This one lets anybody read (the port
 * count and the query), and refuses a change of the mapping as the kernel
 * refuses a register write.
 */
#include <linux/bits.h>
#include <linux/capability.h>
#include <linux/compat.h>
#include <linux/etherdevice.h>
#include <linux/kernel.h>
#include <linux/mdio.h>
#include <linux/mii.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/mutex.h>
#include <linux/netdevice.h>
#include <linux/uaccess.h>

#define SIOCSVPORTENABLE (SIOCDEVPRIVATE + 6)
#define SIOCSVPORTDISABLE (SIOCDEVPRIVATE + 7)
#define SIOCGVPORTQUERY (SIOCDEVPRIVATE + 8)
#define SIOCGQUERYNUMPORTS (SIOCDEVPRIVATE + 10)

#define PHY_ADDRESSES 32
#define PHY_REGISTERS 32

static char *name = "eth%d";
module_param(name, charp, 0444);
MODULE_PARM_DESC(name, "the switch interface's name");

/* Fifteen characters, the most a name can have, so that a longer name whose
 * first fifteen are these would reach this interface if it were cut. */
static char *second_name = "ethernet-switch";
module_param(second_name, charp, 0444);
MODULE_PARM_DESC(second_name, "the second interface's name");

static int ports = 4;
module_param(ports, int, 0644);
MODULE_PARM_DESC(ports, "the port count the driver reports: 1 for a plain interface, 0 and below as given");

static int phy_address = 0x10;
module_param(phy_address, int, 0644);
MODULE_PARM_DESC(phy_address, "the PHY address SIOCGMIIPHY reports; port n's PHY is at this address OR n");

static unsigned int vport_map;
module_param(vport_map, uint, 0644);
MODULE_PARM_DESC(vport_map, "the mapping's state: enable sets 1, disable 0; the query answers it");

static int vport_result;
module_param(vport_result, int, 0644);
MODULE_PARM_DESC(vport_result, "the result of the three vport requests (0, or a positive or negative number)");

static unsigned int fail_request;
module_param(fail_request, uint, 0644);
MODULE_PARM_DESC(fail_request, "a request number that fails, with fail_errno (0: none)");

static int fail_errno;
module_param(fail_errno, int, 0644);
MODULE_PARM_DESC(fail_errno, "the errno for fail_request");

/* The kernel marks a request of a 32-bit program on a 64-bit kernel; these
 * tell a test which kind of caller the requests came from. */
static unsigned int native_calls;
module_param(native_calls, uint, 0444);
MODULE_PARM_DESC(native_calls, "requests that reached the driver from native callers");

static unsigned int compat_calls;
module_param(compat_calls, uint, 0444);
MODULE_PARM_DESC(compat_calls, "requests that reached the driver from 32-bit callers on a 64-bit kernel");

/* An MMD register written since the module was loaded. */
struct zswitch_mmd_register {
	u8 dev;
	u16 reg;
	u16 value;
};

#define MMD_WRITTEN 16

/* The MII bus: the registers at every address, and whether the link bit is
 * to read low once more; the MMD registers written, and annex 22D's address
 * register, which the devices share. Only the ports' addresses answer. */
struct zswitch_phy {
	u16 regs[PHY_REGISTERS];
	bool link_dropped;
	u16 mmd_address;
	struct zswitch_mmd_register mmd[MMD_WRITTEN];
	int mmd_count;
};

static struct zswitch_phy phys[PHY_ADDRESSES];
static DEFINE_MUTEX(phy_lock);

/* Out of reset: auto-negotiation on, negotiated at 100 Mbit/s full duplex
 * with a partner that can do every 10/100 mode. */
#define PARTNER_ABILITIES 0x05e1

/* A reset clears registers 13 and 14, not the MMDs. */
static void phy_defaults(struct zswitch_phy *phy)
{
	memset(phy->regs, 0, sizeof(phy->regs));
	phy->mmd_address = 0;
	phy->regs[MII_BMCR] = BMCR_ANENABLE | BMCR_SPEED100 | BMCR_FULLDPLX;
	phy->regs[MII_BMSR] = 0x782d;
	phy->regs[MII_PHYSID1] = 0x7a7a;
	phy->regs[MII_PHYSID2] = 0x0010;
	phy->regs[MII_ADVERTISE] = 0x01e1;
	phy->regs[MII_LPA] = LPA_LPACK | PARTNER_ABILITIES;
}

static int port_limit(void)
{
	int count = READ_ONCE(ports);

	return clamp(count, 1, PHY_ADDRESSES);
}

/* The address where a port's PHY answers. */
static int port_address(int port)
{
	return (READ_ONCE(phy_address) | port) & (PHY_ADDRESSES - 1);
}

static bool answers(int address)
{
	int port;

	for (port = 0; port < port_limit(); port++) {
		if (port_address(port) == address)
			return true;
	}
	return false;
}

/* The ports whose cable is out: their PHYs' link bit reads clear. Set
 * through the parameter link_down, below. */
static unsigned int link_down;

static bool cable_out(int address)
{
	unsigned int out = READ_ONCE(link_down);
	int port;

	for (port = 0; port < port_limit(); port++) {
		if ((out & BIT(port)) && port_address(port) == address)
			return true;
	}
	return false;
}

/* The MMDs out of reset: the PMA/PMD, the PCS and auto-negotiation, whose
 * identifier names another model than registers 2 and 3 do (0x0011, not
 * 0x0010), as a PHY's MMDs may; EEE at 100BASE-TX, capable, advertised and
 * the partner's. A device that is not there reads all ones. */
static u16 mmd_default(int dev, int reg)
{
	if (dev != MDIO_MMD_PMAPMD && dev != MDIO_MMD_PCS && dev != MDIO_MMD_AN)
		return 0xffff;
	switch (reg) {
	case MDIO_DEVID1:
		return 0x7a7a;
	case MDIO_DEVID2:
		return 0x0011;
	case MDIO_DEVS1:
		return MDIO_DEVS_PMAPMD | MDIO_DEVS_PCS | MDIO_DEVS_AN;
	case MDIO_PCS_EEE_ABLE:
		return dev == MDIO_MMD_PCS ? MDIO_EEE_100TX : 0;
	case MDIO_AN_EEE_ADV:
	case MDIO_AN_EEE_LPABLE:
		return dev == MDIO_MMD_AN ? MDIO_EEE_100TX : 0;
	}
	return 0;
}

static struct zswitch_mmd_register *mmd_written(struct zswitch_phy *phy, int dev, int reg)
{
	int i;

	for (i = 0; i < phy->mmd_count; i++) {
		if (phy->mmd[i].dev == dev && phy->mmd[i].reg == reg)
			return &phy->mmd[i];
	}
	return NULL;
}

static u16 mmd_read(int address, int dev, int reg)
{
	struct zswitch_mmd_register *written;

	if (!answers(address))
		return 0xffff;
	written = mmd_written(&phys[address], dev, reg);
	return written ? written->value : mmd_default(dev, reg);
}

/* Writes to a device that is not there are lost, and so are those past the
 * room kept for them. */
static void mmd_write(int address, int dev, int reg, u16 value)
{
	struct zswitch_phy *phy = &phys[address];
	struct zswitch_mmd_register *written;

	if (!answers(address) || mmd_default(dev, MDIO_DEVID1) == 0xffff)
		return;
	written = mmd_written(phy, dev, reg);
	if (!written && phy->mmd_count < MMD_WRITTEN) {
		written = &phy->mmd[phy->mmd_count++];
		written->dev = dev;
		written->reg = reg;
	}
	if (written)
		written->value = value;
}

/* Register 14 by annex 22D: the address register under function 00 of
 * register 13, else the MMD register at that address, which functions 10
 * (after every access) and 11 (after writes) move on. */
static u16 mmd_data(struct zswitch_phy *phy, int address, bool writing, u16 value)
{
	u16 control = phy->regs[MII_MMD_CTRL];
	int dev = control & MII_MMD_CTRL_DEVAD_MASK;
	u16 function = control & 0xc000;

	if (function == MII_MMD_CTRL_ADDR) {
		if (writing)
			phy->mmd_address = value;
		return phy->mmd_address;
	}
	if (writing)
		mmd_write(address, dev, phy->mmd_address, value);
	else
		value = mmd_read(address, dev, phy->mmd_address);
	if (function == MII_MMD_CTRL_INCR_RDWT || (function == MII_MMD_CTRL_INCR_ON_WT && writing))
		phy->mmd_address++;
	return value;
}

/* Where nothing answers, the bus reads all ones, as a real one does. */
static u16 phy_read(int address, int reg)
{
	struct zswitch_phy *phy = &phys[address];
	u16 value;

	if (!answers(address))
		return 0xffff;
	if (reg == MII_MMD_DATA)
		return mmd_data(phy, address, false, 0);
	value = phy->regs[reg];
	/* The link bit latches low: a drop shows on the first read after it. */
	if (reg == MII_BMSR && (phy->link_dropped || cable_out(address))) {
		value &= ~BMSR_LSTATUS;
		phy->link_dropped = false;
	}
	return value;
}

static void phy_write_control(struct zswitch_phy *phy, u16 value)
{
	u16 before = phy->regs[MII_BMCR];

	if (value & BMCR_RESET) {
		phy_defaults(phy);
		phy->link_dropped = true;
		return;
	}
	phy->regs[MII_BMCR] = value & ~BMCR_ANRESTART;
	if (value & BMCR_ANENABLE) {
		/* A restart, or a return from forced mode, negotiates at once. */
		if ((value & BMCR_ANRESTART) || !(before & BMCR_ANENABLE)) {
			phy->regs[MII_LPA] = LPA_LPACK | PARTNER_ABILITIES;
			phy->regs[MII_BMSR] |= BMSR_ANEGCOMPLETE;
			phy->link_dropped = true;
		}
	} else {
		phy->regs[MII_LPA] = 0;
		phy->regs[MII_BMSR] &= ~BMSR_ANEGCOMPLETE;
		if (before != value)
			phy->link_dropped = true;
	}
}

static void phy_write(int address, int reg, u16 value)
{
	struct zswitch_phy *phy = &phys[address];

	if (!answers(address))
		return;
	switch (reg) {
	case MII_BMCR:
		phy_write_control(phy, value);
		break;
	case MII_BMSR:
	case MII_PHYSID1:
	case MII_PHYSID2:
	case MII_LPA:
		break; /* read-only */
	case MII_MMD_DATA:
		mmd_data(phy, address, true, value);
		break;
	default:
		phy->regs[reg] = value;
	}
}

/* port_reg: "<port> <register> <value>" sets a register of a port's PHY as
 * it stands, past the PHY's own rules; reading it lists the ports' PHYs. */
static int port_reg_set(const char *text, const struct kernel_param *kp)
{
	int port, reg, value;

	if (sscanf(text, "%i %i %i", &port, &reg, &value) != 3 || port < 0 || port >= PHY_ADDRESSES ||
	    reg < 0 || reg >= PHY_REGISTERS || value < 0 || value > 0xffff)
		return -EINVAL;
	mutex_lock(&phy_lock);
	phys[port_address(port)].regs[reg] = value;
	mutex_unlock(&phy_lock);
	return 0;
}

static int port_reg_get(char *buffer, const struct kernel_param *kp)
{
	int used = 0;
	int port, reg;

	mutex_lock(&phy_lock);
	for (port = 0; port < port_limit(); port++) {
		int address = port_address(port);

		used += scnprintf(buffer + used, PAGE_SIZE - used, "port %d phy %d:", port, address);
		for (reg = 0; reg <= MII_LPA; reg++)
			used += scnprintf(buffer + used, PAGE_SIZE - used, " %04x", phys[address].regs[reg]);
		used += scnprintf(buffer + used, PAGE_SIZE - used, "\n");
	}
	mutex_unlock(&phy_lock);
	return used;
}

static const struct kernel_param_ops port_reg_ops = {
	.set = port_reg_set,
	.get = port_reg_get,
};
module_param_cb(port_reg, &port_reg_ops, NULL, 0644);
MODULE_PARM_DESC(port_reg, "\"<port> <register> <value>\" sets a register of a port's PHY");

/* link_down: a bitmask of ports whose link is down, as if their cables were
 * out, until the bit is cleared again. A drop latches, as it does in a PHY:
 * a link back up before anybody read the status still reads low once. */
static int link_down_set(const char *text, const struct kernel_param *kp)
{
	unsigned int before;
	int error, port;

	mutex_lock(&phy_lock);
	before = link_down;
	error = param_set_uint(text, kp);
	if (!error) {
		for (port = 0; port < port_limit(); port++) {
			if (link_down & ~before & BIT(port))
				phys[port_address(port)].link_dropped = true;
		}
	}
	mutex_unlock(&phy_lock);
	return error;
}

static const struct kernel_param_ops link_down_ops = {
	.set = link_down_set,
	.get = param_get_uint,
};
module_param_cb(link_down, &link_down_ops, &link_down, 0644);
MODULE_PARM_DESC(link_down, "a bitmask of ports whose link is down (bit n: port n), latched as a PHY latches a drop");

enum c45_bus { C45_NATIVE, C45_AS_C22, C45_REFUSED };

/* The bus a clause-45 request meets, by the port at its address (see the
 * top); where no port is, nothing answers. */
static enum c45_bus c45_bus_at(int address)
{
	int port;

	for (port = 0; port < port_limit(); port++) {
		if (port_address(port) == address)
			return port == 0 ? C45_NATIVE : port == 1 ? C45_AS_C22 : C45_REFUSED;
	}
	return C45_NATIVE;
}

static int c45_request(int cmd, struct mii_ioctl_data *mii)
{
	int address = (mii->phy_id & MDIO_PHY_ID_PRTAD) >> 5;
	int dev = mii->phy_id & MDIO_PHY_ID_DEVAD;

	switch (c45_bus_at(address)) {
	case C45_REFUSED:
		return -EOPNOTSUPP;
	case C45_AS_C22:
		if (cmd == SIOCGMIIREG)
			mii->val_out = phy_read(address, mii->reg_num & (PHY_REGISTERS - 1));
		else
			phy_write(address, mii->reg_num & (PHY_REGISTERS - 1), mii->val_in);
		return 0;
	case C45_NATIVE:
		if (cmd == SIOCGMIIREG)
			mii->val_out = mmd_read(address, dev, mii->reg_num);
		else
			mmd_write(address, dev, mii->reg_num, mii->val_in);
		return 0;
	}
	return 0;
}

/* Counts the caller, and gives the errno of a request that is to fail. */
static int arrival(int cmd)
{
	unsigned int failing = READ_ONCE(fail_request);

	if (in_compat_syscall())
		compat_calls++;
	else
		native_calls++;
	if (failing != 0 && (unsigned int)cmd == failing)
		return -READ_ONCE(fail_errno);
	return 0;
}

static int zswitch_eth_ioctl(struct net_device *dev, struct ifreq *ifr, int cmd)
{
	struct mii_ioctl_data *mii = if_mii(ifr);
	int error;

	if (cmd != SIOCGMIIPHY && cmd != SIOCGMIIREG && cmd != SIOCSMIIREG)
		return -EOPNOTSUPP;
	error = arrival(cmd);
	if (error)
		return error;
	mutex_lock(&phy_lock);
	if (cmd != SIOCGMIIPHY && (mii->phy_id & MDIO_PHY_ID_C45)) {
		error = c45_request(cmd, mii);
		mutex_unlock(&phy_lock);
		return error;
	}
	switch (cmd) {
	case SIOCGMIIPHY:
		mii->phy_id = READ_ONCE(phy_address) & 0xffff;
		break;
	case SIOCGMIIREG:
		mii->val_out = phy_read(mii->phy_id & (PHY_ADDRESSES - 1), mii->reg_num & (PHY_REGISTERS - 1));
		break;
	case SIOCSMIIREG:
		phy_write(mii->phy_id & (PHY_ADDRESSES - 1), mii->reg_num & (PHY_REGISTERS - 1), mii->val_in);
		break;
	}
	mutex_unlock(&phy_lock);
	return 0;
}

/* `data` is the caller's ifr_data, already converted by the kernel for a
 * 32-bit caller; ifr->ifr_data is not, and must not be used. */
static int zswitch_siocdevprivate(struct net_device *dev, struct ifreq *ifr, void __user *data, int cmd)
{
	int count = READ_ONCE(ports);
	unsigned int map;
	int result;

	if (cmd != SIOCSVPORTENABLE && cmd != SIOCSVPORTDISABLE && cmd != SIOCGVPORTQUERY &&
	    cmd != SIOCGQUERYNUMPORTS)
		return -EOPNOTSUPP;
	result = arrival(cmd);
	if (result)
		return result;
	if (cmd == SIOCGQUERYNUMPORTS)
		return copy_to_user(data, &count, sizeof(count)) ? -EFAULT : 0;

	if (cmd != SIOCGVPORTQUERY && !ns_capable(dev_net(dev)->user_ns, CAP_NET_ADMIN))
		return -EPERM;
	result = READ_ONCE(vport_result);
	if (result)
		return result;
	switch (cmd) {
	case SIOCSVPORTENABLE:
		WRITE_ONCE(vport_map, 1);
		break;
	case SIOCSVPORTDISABLE:
		WRITE_ONCE(vport_map, 0);
		break;
	case SIOCGVPORTQUERY:
		map = READ_ONCE(vport_map);
		if (copy_to_user(data, &map, sizeof(map)))
			return -EFAULT;
		break;
	}
	return 0;
}

/* Nothing is sent anywhere: the interfaces exist for their requests. */
static netdev_tx_t zswitch_start_xmit(struct sk_buff *skb, struct net_device *dev)
{
	dev->stats.tx_dropped++;
	dev_kfree_skb(skb);
	return NETDEV_TX_OK;
}

static const struct net_device_ops zswitch_ops = {
	.ndo_start_xmit = zswitch_start_xmit,
	.ndo_eth_ioctl = zswitch_eth_ioctl,
	.ndo_siocdevprivate = zswitch_siocdevprivate,
};

static struct net_device *interfaces[2];

static int add_interface(int index, const char *pattern)
{
	struct net_device *dev = alloc_netdev(0, pattern, NET_NAME_USER, ether_setup);
	int error;

	if (!dev)
		return -ENOMEM;
	dev->netdev_ops = &zswitch_ops;
	eth_hw_addr_random(dev);
	error = register_netdev(dev);
	if (error) {
		free_netdev(dev);
		return error;
	}
	interfaces[index] = dev;
	return 0;
}

static void remove_interfaces(void)
{
	int i;

	for (i = 0; i < ARRAY_SIZE(interfaces); i++) {
		if (interfaces[i]) {
			unregister_netdev(interfaces[i]);
			free_netdev(interfaces[i]);
			interfaces[i] = NULL;
		}
	}
}

static int __init zswitch_init(void)
{
	int error;
	int i;

	for (i = 0; i < PHY_ADDRESSES; i++)
		phy_defaults(&phys[i]);
	error = add_interface(0, name);
	if (!error)
		error = add_interface(1, second_name);
	if (error) {
		remove_interfaces();
		return error;
	}
	pr_info("zswitch: %s and %s, %d ports, PHY address %d\n", interfaces[0]->name, interfaces[1]->name, ports,
		phy_address);
	return 0;
}

static void __exit zswitch_exit(void)
{
	remove_interfaces();
}

module_init(zswitch_init);
module_exit(zswitch_exit);
MODULE_DESCRIPTION("A switch driver's MII and private requests, for testing zorvex");
MODULE_LICENSE("GPL");
